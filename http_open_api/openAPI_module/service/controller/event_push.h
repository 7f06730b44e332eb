// The event pushes that the handling of the main program's messages calls:
// each sends its body to every URL of its subscription table and returns at
// once (the POSTs run on the push pool).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace controller {

// A notification of the main program ("ReportDevNotify"); absent members
// stay out of the pushed body.
struct NotifyReport {
    std::optional<int32_t> Type;
    std::optional<int32_t> Time;
    std::optional<bool> Cancel;
    std::optional<std::string> Text;
};

// {"status": names} to the V1 state URLs; nothing for an empty list.
void onEventV1StateUpdate(const std::vector<std::string>& names);
// {"configs": names} to the V1 configuration URLs; nothing for an empty list.
void onEventV1ConfigUpdate(const std::vector<std::string>& names);
// The report's members to the V1 notification URLs; nothing without a report.
void onEventV1NotifyUpdate(const NotifyReport* report);
// The legacy status view to the legacy state URLs.
void onEventStateUpdate();
// The message bytes, unchanged, to the V3 raw data URLs.
void onNotifyV3RawDataSend(const std::string& body);

}  // namespace controller
