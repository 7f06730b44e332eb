#include "http_open_api/openAPI_module/api/api.h"

namespace api {

namespace {

// Not built yet: the account and signature login; answers "操作失败".
void loginSystem(Context& ctx)
{
    nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    ctx.Reply(-1, &empty);
}

// Not built yet: logout; answers "操作失败".
void logoutSystem(Context& ctx)
{
    ctx.Reply(-1);
}

}  // namespace

void AuthenticationRoutes(Group& group)
{
    group.POST("/system/login", loginSystem);
    group.POST("/system/logout", logoutSystem);
}

}  // namespace api
