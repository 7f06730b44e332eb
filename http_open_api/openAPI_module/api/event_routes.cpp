#include "http_open_api/openAPI_module/api/event_routes.h"

#include "http_open_api/openAPI_module/api/request_texts.h"
#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/client_ip.h"

namespace api {

namespace {

using Register = int64_t (manager::IController::*)(const std::string&, const std::string&, std::string*);
using UnRegister = int64_t (manager::IController::*)(const std::string&);

void controller_pair(Group& group, const std::string& path, const char* regName, Register reg,
                     const std::string& unPath, const char* unName, UnRegister unreg)
{
    group.POST(path, [regName, reg](Context& ctx) {
        manager::IController* c = manager::GetSrvController();
        RegisterOp op;
        if (c)
            op = [c, reg](const std::string& ip, const std::string& url, std::string* s) {
                return (c->*reg)(ip, url, s);
            };
        RegisterHandler(ctx, regName, op);
    });
    group.POST(unPath, [unName, unreg](Context& ctx) {
        manager::IController* c = manager::GetSrvController();
        UnRegisterOp op;
        if (c) op = [c, unreg](const std::string& ip) { return (c->*unreg)(ip); };
        UnRegisterHandler(ctx, unName, op);
    });
}

}  // namespace

void RegisterHandler(Context& ctx, const char* logName, const RegisterOp& op)
{
    logger::Info(std::string("enter to ") + logName);
    std::optional<std::string> url;
    if (!DecodeTexts(ctx, {{"url", &url}})) {
        ctx.Reply(-4);
        return;
    }
    logger::Info(std::string(logName) + " data：" + nlohmann::json({{"url", TextOf(url)}}).dump());
    std::string stored;
    int64_t code = op ? op(util::ClientIP(ctx.req), TextOf(url), &stored) : -1;
    if (code != 0) {
        ctx.Reply(code);
    } else {
        nlohmann::ordered_json data = nlohmann::ordered_json::object();
        if (!stored.empty()) data["url"] = stored;
        ctx.Reply(code, &data);
    }
    logger::Info(std::string("exit from ") + logName);
}

void UnRegisterHandler(Context& ctx, const char* logName, const UnRegisterOp& op)
{
    logger::Info(std::string("enter to ") + logName);
    ctx.Reply(op ? op(util::ClientIP(ctx.req)) : -1);
    logger::Info(std::string("exit from ") + logName);
}

void EventRoutes(Group& group)
{
    using C = manager::IController;
    controller_pair(group, "/v1/controller/state-event-register", "v1 stateEventRegister", &C::V1StateEventRegister,
                    "/v1/controller/state-event-unregister", "v1 stateEventUnRegister", &C::V1StateEventUnRegister);
    controller_pair(group, "/v1/controller/config-event-register", "v1 configEventRegister", &C::V1ConfigEventRegister,
                    "/v1/controller/config-event-unregister", "v1 configEventUnRegister", &C::V1ConfigEventUnRegister);
    controller_pair(group, "/v1/controller/notify-event-register", "v1 notifyEventRegister", &C::V1NotifyEventRegister,
                    "/v1/controller/notify-event-unregister", "v1 notifyEventUnRegister", &C::V1NotifyEventUnRegister);
    controller_pair(group, "/v3/system/notify-data-register", "v3 notifyDataRegister", &C::V3NotifyDataRegister,
                    "/v3/system/notify-data-unregister", "v3 notifyDataUnRegister", &C::V3NotifyDataUnRegister);
}

}  // namespace api
