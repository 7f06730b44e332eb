#include "http_open_api/openAPI_module/service/controller/controller.h"

namespace controller {

// Not built yet: the base information from the main program's report; no
// device id is known, so signature logins are refused.
int64_t Service::GetDevBaseInfo(manager::BaseInfoResponse* info)
{
    *info = manager::BaseInfoResponse();
    return 0;
}

// Not built yet: the account from the main program's report; no account is
// known, so account logins are refused.
manager::OpenApiAccountInfo Service::GetOpenApiAccountInfo()
{
    return manager::OpenApiAccountInfo();
}

}  // namespace controller
