#include "http_open_api/openAPI_module/service/controller/controller.h"

#include "http_open_api/openAPI_module/manager/registry.h"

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
    // Not built yet: the status cache and its view; the view stays empty.
    *view = nlohmann::ordered_json::object();
    return -1;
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
