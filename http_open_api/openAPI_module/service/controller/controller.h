// The controller service: the local link to the main program, the device
// caches and their views, the control commands and the event subscriptions.
#pragma once

#include "http_open_api/openAPI_module/manager/services.h"
#include "http_open_api/openAPI_module/service/controller/status_cache.h"

namespace controller {

class Service : public manager::IController {
   public:
    int64_t GetStatus(nlohmann::ordered_json* view) override;
    int64_t GetDevBaseInfo(manager::BaseInfoResponse* info) override;
    manager::OpenApiAccountInfo GetOpenApiAccountInfo() override;
    std::vector<std::string> GetV1ConfigActiveEventUrl() override;
    std::vector<std::string> GetV1NotifyActiveEventUrl() override;
    std::vector<std::string> GetV1StateActiveEventUrl() override;
    std::vector<std::string> GetV3NotifyDataUrl() override;
    int64_t V1ConfigEventRegister(const std::string& clientIp, const std::string& url, std::string* stored) override;
    int64_t V1ConfigEventUnRegister(const std::string& clientIp) override;
    int64_t V1NotifyEventRegister(const std::string& clientIp, const std::string& url, std::string* stored) override;
    int64_t V1NotifyEventUnRegister(const std::string& clientIp) override;
    int64_t V1StateEventRegister(const std::string& clientIp, const std::string& url, std::string* stored) override;
    int64_t V1StateEventUnRegister(const std::string& clientIp) override;
    int64_t V3NotifyDataRegister(const std::string& clientIp, const std::string& url, std::string* stored) override;
    int64_t V3NotifyDataUnRegister(const std::string& clientIp) override;

    StatusCache& status() { return status_; }

   private:
    StatusCache status_;
};

// The one service of the process.
Service& TheService();

// Registers the one service and starts the link tasks.
void Initialize();
// Closes the local link.
void Finalize();

}  // namespace controller
