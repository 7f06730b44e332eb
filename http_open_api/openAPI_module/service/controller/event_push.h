// The event pushes of the controller service to the URLs that clients
// registered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace controller {

// A "ReportDevNotify" message as decoded.
struct NotifyReport {
    std::optional<int32_t> Type;
    std::optional<int32_t> Time;
    std::optional<bool> Cancel;
    std::optional<std::string> Text;
};

void onEventV1StateUpdate(const std::vector<std::string>& keys);
void onEventV1ConfigUpdate(const std::vector<std::string>& keys);
void onEventV1NotifyUpdate(const NotifyReport* report);
void onEventStateUpdate();
void onNotifyV3RawDataSend(const std::string& body);

}  // namespace controller
