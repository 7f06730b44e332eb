// The configuration cache's account and base information, as the main
// program last reported them.
#pragma once

#include <cstdint>
#include <string>

namespace controller {

struct AccountInfo {
    std::string DeviceId;
    std::string Account;
    std::string SignPass;
    int32_t SignType = 0;
};

struct BaseInfo {
    std::string Id;
    std::string Version;
    std::string Platform;
    std::string DevType;
};

// Copies taken under devConfigMutex; empty before the first report.
AccountInfo CopyAccountInfo();
BaseInfo CopyBaseInfo();

}  // namespace controller
