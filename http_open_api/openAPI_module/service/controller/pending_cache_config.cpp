#include "http_open_api/openAPI_module/service/controller/cache_config.h"

namespace controller {

// Not built yet: the account report cache; no account has been reported.
AccountInfo CopyAccountInfo()
{
    return {};
}

// Not built yet: the base information cache; nothing has been reported.
BaseInfo CopyBaseInfo()
{
    return {};
}

}  // namespace controller
