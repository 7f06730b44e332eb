// What the controller service hands out of its configuration cache: the
// open-API account (for the login) and the device's base information.
#pragma once

#include <cstdint>
#include <string>

namespace manager {

struct OpenApiAccountInfo {
    std::string DeviceId;
    std::string Account;
    std::string SignPass;
    int32_t SignType = 0;
};

// {"id", "version", "platform", "devType"}: always present, empty before the
// main program has reported its base information.
struct BaseInfoResponse {
    std::string Id;
    std::string Version;
    std::string Platform;
    std::string DevType;
};

}  // namespace manager
