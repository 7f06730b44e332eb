// The event subscription routes of the controller API: register a URL under
// the client's address, or remove it.
#include "http_open_api/openAPI_module/api/controller_routes.h"
#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/client_ip.h"
#include "http_open_api/product/common_module/utils/json_bind.h"

namespace api {

namespace {

using manager::IController;
using Register = int64_t (IController::*)(const std::string&, const std::string&, std::string*);
using UnRegister = int64_t (IController::*)(const std::string&);

void register_url(Context& ctx, const char* name, Register op)
{
    logger::Info(std::string("enter to ") + name);
    nlohmann::json data;
    std::optional<std::string> url;
    if (util::DecodeRequestData(ctx.req.body, &data) != 0 || !util::JsonBinder(data).Opt("url", &url).ok()) {
        ctx.Reply(-4);
        return;
    }
    logger::Info(std::string(name) + " data：{url:" + url.value_or("") + "}");
    std::string stored;
    int64_t code = -1;
    if (IController* c = manager::GetSrvController())
        code = (c->*op)(util::ClientIP(ctx.req), url.value_or(""), &stored);
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    if (!stored.empty()) answer["url"] = stored;
    ctx.Reply(code, &answer);
    logger::Info(std::string("exit from ") + name);
}

void unregister_url(Context& ctx, const char* name, UnRegister op)
{
    logger::Info(std::string("enter to ") + name);
    int64_t code = -1;
    if (IController* c = manager::GetSrvController()) code = (c->*op)(util::ClientIP(ctx.req));
    ctx.Reply(code);
    logger::Info(std::string("exit from ") + name);
}

}  // namespace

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

void v3NotifyDataRegister(Context& ctx)
{
    register_url(ctx, "v3 notifyDataRegister", &IController::V3NotifyDataRegister);
}

void v3NotifyDataUnRegister(Context& ctx)
{
    unregister_url(ctx, "v3 notifyDataUnRegister", &IController::V3NotifyDataUnRegister);
}

}  // namespace api
