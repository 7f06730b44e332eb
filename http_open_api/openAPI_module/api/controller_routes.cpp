#include "http_open_api/openAPI_module/api/api.h"
#include "http_open_api/openAPI_module/manager/registry.h"

namespace api {

namespace {

void getControllerStatus(Context& ctx)
{
    nlohmann::ordered_json view = nlohmann::ordered_json::object();
    int64_t code = -1;
    if (manager::IController* c = manager::GetSrvController()) code = c->GetStatus(&view);
    ctx.Reply(code, &view);
}

}  // namespace

void ControllerRoutes(Group& group)
{
    group.POST("/controller/get-status", getControllerStatus);
}

}  // namespace api
