#include "http_open_api/openAPI_module/service/controller/controller.h"

namespace controller {

// Not built yet: the V1 configuration view; empty.
int64_t Service::GetV1Config(const std::vector<std::string>&, nlohmann::ordered_json* view)
{
    *view = nlohmann::ordered_json::object();
    return 0;
}

// Not built yet: the V1 status view; empty.
int64_t Service::GetV1Status(const std::vector<std::string>&, nlohmann::ordered_json* view)
{
    *view = nlohmann::ordered_json::object();
    return 0;
}

// Not built yet: the V1 configuration subscriptions; nothing is stored.
int64_t Service::V1ConfigEventRegister(const std::string&, const std::string&, std::string* stored)
{
    stored->clear();
    return -1;
}

// Not built yet: the V1 configuration subscriptions; nothing to remove.
int64_t Service::V1ConfigEventUnRegister(const std::string&)
{
    return -1;
}

// Not built yet: the V1 notification subscriptions; nothing is stored.
int64_t Service::V1NotifyEventRegister(const std::string&, const std::string&, std::string* stored)
{
    stored->clear();
    return -1;
}

// Not built yet: the V1 notification subscriptions; nothing to remove.
int64_t Service::V1NotifyEventUnRegister(const std::string&)
{
    return -1;
}

// Not built yet: the V1 state subscriptions; nothing is stored.
int64_t Service::V1StateEventRegister(const std::string&, const std::string&, std::string* stored)
{
    stored->clear();
    return -1;
}

// Not built yet: the V1 state subscriptions; nothing to remove.
int64_t Service::V1StateEventUnRegister(const std::string&)
{
    return -1;
}

// Not built yet: the V3 raw data subscriptions; nothing is stored.
int64_t Service::V3NotifyDataRegister(const std::string&, const std::string&, std::string* stored)
{
    stored->clear();
    return -1;
}

// Not built yet: the V3 raw data subscriptions; nothing to remove.
int64_t Service::V3NotifyDataUnRegister(const std::string&)
{
    return -1;
}

}  // namespace controller
