// Services that answer every operation with the neutral result; fakes derive
// from them and override what a test needs.
#pragma once

#include "http_open_api/openAPI_module/manager/services.h"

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

struct NullController : manager::IController {
    int64_t GetDevBaseInfo(manager::BaseInfoResponse*) override { return 0; }
    manager::OpenApiAccountInfo GetOpenApiAccountInfo() override { return {}; }
    int64_t GetStatus(nlohmann::ordered_json*) override { return 0; }
    int64_t GetV1Status(const std::vector<std::string>&, nlohmann::ordered_json*) override { return 0; }
    int64_t GetV1Config(const std::vector<std::string>&, nlohmann::ordered_json*) override { return 0; }
    std::vector<std::string> GetV1ConfigActiveEventUrl() override { return {}; }
    std::vector<std::string> GetV1NotifyActiveEventUrl() override { return {}; }
    std::vector<std::string> GetV1StateActiveEventUrl() override { return {}; }
    std::vector<std::string> GetV3NotifyDataUrl() override { return {}; }
    int64_t V1ConfigEventRegister(const std::string&, const std::string&, std::string*) override { return -1; }
    int64_t V1ConfigEventUnRegister(const std::string&) override { return -1; }
    int64_t V1NotifyEventRegister(const std::string&, const std::string&, std::string*) override { return -1; }
    int64_t V1NotifyEventUnRegister(const std::string&) override { return -1; }
    int64_t V1StateEventRegister(const std::string&, const std::string&, std::string*) override { return -1; }
    int64_t V1StateEventUnRegister(const std::string&) override { return -1; }
    int64_t V3NotifyDataRegister(const std::string&, const std::string&, std::string*) override { return -1; }
    int64_t V3NotifyDataUnRegister(const std::string&) override { return -1; }
};

}  // namespace testsupport
