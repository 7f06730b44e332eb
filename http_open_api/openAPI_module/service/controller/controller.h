// The controller service: the local link to the main program, the device
// caches and their views, the control commands and the event subscriptions.
#pragma once

#include <string>
#include <vector>

#include "http_open_api/openAPI_module/manager/services.h"
#include "http_open_api/openAPI_module/service/controller/cache_config.h"
#include "http_open_api/openAPI_module/service/controller/event_push.h"
#include "http_open_api/openAPI_module/service/controller/status_cache.h"

namespace controller {

class Service : public manager::IController {
   public:
    int64_t GetStatus(nlohmann::ordered_json* view) override;
    int64_t GetV1Status(const std::vector<std::string>& keys, nlohmann::ordered_json* view) override;
    int64_t GetV1Config(const std::vector<std::string>& keys, nlohmann::ordered_json* view) override;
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
    ConfigCache& config() { return config_; }

    // One type-1 body of the local link (body, its length field): decodes it,
    // updates the caches and pushes the changes. "" or the error text.
    std::string tcpSrvJsonMsgProcess(const std::string& body, int bodyLen);

    // Handlers of the decoded messages; each returns the changed view keys.
    std::vector<std::string> onDevConfigUpdate(const nlohmann::json& record);
    std::vector<std::string> onDevServerInfoConfigUpdate(const nlohmann::json& record);
    std::vector<std::string> onDevThirdAudConfigUpdate(const nlohmann::json& record);
    std::vector<std::string> onDevRfTypeConfigUpdate(const nlohmann::json& record);
    std::vector<std::string> onDevAcModeConfigUpdate(const nlohmann::json& record);
    std::vector<std::string> onChannNameConfigUpdate(const nlohmann::json& record);
    std::vector<std::string> onDeviceStartTypeConfigUpdate(const nlohmann::json& record);
    std::vector<std::string> onPicUpgradeUpdate(const nlohmann::json& record);
    std::vector<std::string> onDevStatusUpdate(const nlohmann::json& record);
    std::vector<std::string> onCoursePatrolStatusUpdate(const nlohmann::json& record);
    // True when the account changed (the sessions are then ended).
    bool onOpenApiAccountInfoConfigUpdate(const nlohmann::json& record);
    void onBaseInfoUpdate(const nlohmann::json& record);

   private:
    StatusCache status_;
    ConfigCache config_;
};

// The one service of the process.
Service& TheService();

// Registers the one service and starts the link tasks.
void Initialize();
// Closes the local link and ends its tasks.
void Finalize();

}  // namespace controller
