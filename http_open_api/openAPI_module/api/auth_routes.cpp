/*
 * Serves login, logout and the legacy state event subscription by passing decoded request members
 * to the authentication service. The service is looked up anew on each request, and a missing one
 * leaves login and logout with the code -1. A body that cannot be decoded is answered -4 before
 * the service is touched. The two subscription routes only wrap a service call in a function and
 * leave decoding and answering to the shared handlers.
 */
#include "http_open_api/openAPI_module/api/api.h"
#include "http_open_api/openAPI_module/api/event_routes.h"
#include "http_open_api/openAPI_module/api/request_texts.h"
#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/client_ip.h"

namespace api {

namespace {

struct systemLoginReq {
    std::optional<std::string> username, password, ts, Id;
};

// Sessions are keyed by the connection's peer, never by headers.
void loginSystem(Context& ctx)
{
    logger::Info("enter to loginSystem");
    systemLoginReq req;
    if (!DecodeTexts(ctx,
                     {{"username", &req.username}, {"password", &req.password}, {"ts", &req.ts}, {"Id", &req.Id}})) {
        ctx.Reply(-4);
        return;
    }
    // This copy exists for the log alone, so the password is replaced by a fixed mask while the
    // other members are shown as received.
    nlohmann::ordered_json logged = {
        {"username", TextOf(req.username)}, {"password", "******"}, {"ts", TextOf(req.ts)}, {"Id", TextOf(req.Id)}};
    logger::Info("loginSystem， data：" + logged.dump() + " Remote ip data：" + ctx.req.remote_addr);
    std::string token;
    int64_t code = -1;
    if (manager::IAuthentication* auth = manager::GetSrvAuthentication())
        code = auth->Login(ctx.req.remote_addr, TextOf(req.username), TextOf(req.password), TextOf(req.ts),
                           TextOf(req.Id), &token);
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    // The token decides this, not the code: without one the answer still has "data", as an empty
    // object.
    if (!token.empty()) data["token"] = token;
    ctx.Reply(code, &data);
    logger::Info("exit from loginSystem");
}

void logoutSystem(Context& ctx)
{
    logger::Info("enter to logoutSystem");
    std::optional<std::string> username;
    if (!DecodeTexts(ctx, {{"username", &username}})) {
        ctx.Reply(-4);
        return;
    }
    logger::Info("logoutSystem， data：" + nlohmann::json({{"username", TextOf(username)}}).dump() +
                 " Remote ip data：" + ctx.req.remote_addr);
    int64_t code = -1;
    if (manager::IAuthentication* auth = manager::GetSrvAuthentication()) {
        // The session is looked up by the connection's peer, the same address loginSystem hands to
        // Login. The subscription below goes by util::ClientIP instead, and its result is dropped,
        // so the client sees only the code of Logout.
        code = auth->Logout(ctx.req.remote_addr, TextOf(username));
        // The caller's legacy subscription ends whatever the outcome.
        auth->StateEventUnRegister(util::ClientIP(ctx.req));
    }
    ctx.Reply(code);
    logger::Info("exit from logoutSystem");
}

}  // namespace

void AuthenticationRoutes(Group& group)
{
    group.POST("/system/login", loginSystem);
    group.POST("/system/logout", logoutSystem);
    group.POST("/system/state-event-register", [](Context& ctx) {
        manager::IAuthentication* auth = manager::GetSrvAuthentication();
        // Stays an empty function when there is no service; RegisterHandler is called either way
        // and gives the answer.
        RegisterOp op;
        if (auth)
            op = [auth](const std::string& ip, const std::string& url, std::string* s) {
                return auth->StateEventRegister(ip, url, s);
            };
        RegisterHandler(ctx, "stateEventRegister", op);
    });
    group.POST("/system/state-event-unregister", [](Context& ctx) {
        manager::IAuthentication* auth = manager::GetSrvAuthentication();
        UnRegisterOp op;
        if (auth) op = [auth](const std::string& ip) { return auth->StateEventUnRegister(ip); };
        UnRegisterHandler(ctx, "stateEventUnRegister", op);
    });
}

}  // namespace api
