#include "http_open_api/openAPI_module/service/controller/event_push.h"

namespace controller {

// Not built yet: the V1 state push to its subscribers.
void onEventV1StateUpdate(const std::vector<std::string>&) {}

// Not built yet: the V1 configuration push to its subscribers.
void onEventV1ConfigUpdate(const std::vector<std::string>&) {}

// Not built yet: the V1 notification push to its subscribers.
void onEventV1NotifyUpdate(const NotifyReport*) {}

// Not built yet: the legacy state push to its subscribers.
void onEventStateUpdate() {}

// Not built yet: the V3 raw data push to its subscribers.
void onNotifyV3RawDataSend(const std::string&) {}

}  // namespace controller
