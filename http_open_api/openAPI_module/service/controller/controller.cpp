#include "http_open_api/openAPI_module/service/controller/controller.h"

#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/product/common_module/log/logger.h"

namespace controller {

namespace {

Service gService;

// Not built yet: the local link client (dial, keep-alive, status poll).
void StartLinkTasks() {}

// Not built yet: the local link client; there is no link to close.
void CloseLink() {}

}  // namespace

int64_t Service::GetStatus(nlohmann::ordered_json* view)
{
    logger::Info("GetStatus");
    *view = status_.LegacyView();
    return 0;
}

Service& TheService()
{
    return gService;
}

void Initialize()
{
    manager::RegisterSrvController(&gService);
    StartLinkTasks();
}

void Finalize()
{
    CloseLink();
}

}  // namespace controller
