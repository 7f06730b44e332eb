#include "http_open_api/openAPI_module/service/authentication/authentication.h"

#include "http_open_api/openAPI_module/manager/registry.h"

namespace authentication {

namespace {

Service gService;

}  // namespace

std::vector<std::string> Service::GetActiveToken()
{
    // Not built yet: the session table comes with the login; no token is active.
    return {};
}

void Initialize()
{
    manager::RegisterSrvAuthentication(&gService);
}

void Finalize()
{
    // Not built yet: sessions come with the login; there is none to end.
}

}  // namespace authentication
