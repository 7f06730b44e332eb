// Services that answer every operation with the neutral result; fakes derive
// from them and override what a test needs.
#pragma once

#include "http_open_api/openAPI_module/manager/services.h"
#include "http_open_api/openAPI_module/service/controller/controller.h"

namespace testsupport {

struct NullAuth : manager::IAuthentication {
    std::vector<std::string> GetActiveEventUrl() override { return {}; }
    std::vector<std::string> GetActiveToken() override { return {}; }
    int64_t Login(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&,
                  std::string*) override
    {
        return -1;
    }
    int64_t Logout(const std::string&, const std::string&) override { return -1; }
    void SetDevPasswd(const std::string&) override {}
    int64_t StateEventRegister(const std::string&, const std::string&, std::string*) override { return -1; }
    int64_t StateEventUnRegister(const std::string&) override { return -1; }
};

// The real controller service: with no link and empty caches its operations
// give the neutral results.
struct NullController : controller::Service {};

}  // namespace testsupport
