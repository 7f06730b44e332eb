// The event subscription routes of the controller API: register a URL under
// the client's address, or remove it.
#include "http_open_api/openAPI_module/api/controller_routes.h"
#include "http_open_api/openAPI_module/api/event_routes.h"
#include "http_open_api/openAPI_module/manager/registry.h"

namespace api {

namespace {

using manager::IController;
using Register = int64_t (IController::*)(const std::string&, const std::string&, std::string*);
using UnRegister = int64_t (IController::*)(const std::string&);

// Adapts a member function of the controller service to the form RegisterHandler takes, so the
// routes below differ only in the name and the member pointer they pass.
void register_url(Context& ctx, const char* name, Register op)
{
    // Remains empty when there is no service. RegisterHandler is still called, since answering the
    // client is its part.
    RegisterOp call;
    if (IController* c = manager::GetSrvController())
        call = [c, op](const std::string& ip, const std::string& url, std::string* s) { return (c->*op)(ip, url, s); };
    RegisterHandler(ctx, name, call);
}

void unregister_url(Context& ctx, const char* name, UnRegister op)
{
    // The same scheme with the address as the only argument: removal needs no URL.
    UnRegisterOp call;
    if (IController* c = manager::GetSrvController()) call = [c, op](const std::string& ip) { return (c->*op)(ip); };
    UnRegisterHandler(ctx, name, call);
}

}  // namespace

// Each register route has an unregister counterpart, and the two must name members of the same
// event kind, or a client could not end the subscription it made.
void v1StateEventRegister(Context& ctx)
{
    register_url(ctx, "v1 stateEventRegister", &IController::V1StateEventRegister);
}

void v1StateEventUnRegister(Context& ctx)
{
    unregister_url(ctx, "v1 stateEventUnRegister", &IController::V1StateEventUnRegister);
}

void v1ConfigEventRegister(Context& ctx)
{
    register_url(ctx, "v1 configEventRegister", &IController::V1ConfigEventRegister);
}

void v1ConfigEventUnRegister(Context& ctx)
{
    unregister_url(ctx, "v1 configEventUnRegister", &IController::V1ConfigEventUnRegister);
}

void v1NotifyEventRegister(Context& ctx)
{
    register_url(ctx, "v1 notifyEventRegister", &IController::V1NotifyEventRegister);
}

void v1NotifyEventUnRegister(Context& ctx)
{
    unregister_url(ctx, "v1 notifyEventUnRegister", &IController::V1NotifyEventUnRegister);
}

// The v3 routes follow the same path as v1; only the service members differ.
void v3NotifyDataRegister(Context& ctx)
{
    register_url(ctx, "v3 notifyDataRegister", &IController::V3NotifyDataRegister);
}

void v3NotifyDataUnRegister(Context& ctx)
{
    unregister_url(ctx, "v3 notifyDataUnRegister", &IController::V3NotifyDataUnRegister);
}

}  // namespace api
