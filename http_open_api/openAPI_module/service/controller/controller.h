// The controller service: the local link to the main program, the device
// caches and their views, the control commands and the event subscriptions.
#pragma once

#include <mutex>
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
    // Built again only when the status cache has changed since.
    bool GetStatusAnswer(std::string* answer) override;
    int64_t GetV1Status(const std::vector<std::string>& keys, nlohmann::ordered_json* view) override;
    int64_t GetV1Config(const std::vector<std::string>& keys, nlohmann::ordered_json* view) override;
    // The base information and the account from the configuration cache
    // (control_ops.cpp).
    int64_t GetDevBaseInfo(manager::BaseInfoResponse* info) override;
    manager::OpenApiAccountInfo GetOpenApiAccountInfo() override;
    // Event subscriptions (event_tables.cpp).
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

    // Control operations (control_ops.cpp).
    int64_t AudioOutputCtrl(const types::AudioOutputCtrl& ctrl) override;
    int64_t BroadcastActionCtrl(int32_t action) override;
    int64_t BroadcastVolumeCtrl(int32_t volume) override;
    int64_t ChannelSwitchCtrl(const types::VideoChannelCtrl& ctrl) override;
    int64_t DeviceDisable() override;
    int64_t DevicePowerOff() override;
    int64_t DevicePowerOn() override;
    int64_t MagneticLockCtrl(int32_t action) override;
    int64_t MainVolumeStateCtrl(const types::VolumeControl& ctrl) override;
    int64_t MicVolumeStateCtrl(const types::VolumeControl& ctrl) override;
    int64_t NfcDetectCtrl(const std::string& card) override;
    int64_t PcStateCtrl(int32_t state) override;
    int64_t ProjectorStateCtrl(const types::DeviceStateControl& ctrl) override;
    int64_t RecordCtrl(int32_t cmd) override;
    int64_t ReportAuxDev(const types::ReportAuxDev& report) override;
    int64_t ReportTroubles(const types::TroublesState& report) override;
    int64_t ReportUserFeedback(const types::UserFeedback& report) override;
    int64_t RfModeCtrl(int32_t id, int32_t mode) override;
    int64_t TeachDeviceCtrl(const types::TeachDeviceCtrl& ctrl) override;
    int64_t V1DeviceNotifyAction(int32_t type, int32_t action) override;
    int64_t V1DevicePowerOn(const types::PowerOnCtrlData& data) override;
    int64_t V1RfModeBatchCtrl(const types::DevRfBatchControl& batch) override;
    int64_t V3CommandsCtrl(const std::string& text) override;
    int64_t VideoMatrixCtrl(int32_t input, int32_t output) override;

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
    // The last get-status answer and the status version it shows.
    std::mutex answerMutex_;
    uint64_t answerVersion_ = 0;
    std::string answer_;
};

// The one service of the process.
Service& TheService();

// Registers the one service and starts the link tasks.
void Initialize();
// Closes the local link and ends its tasks.
void Finalize();

}  // namespace controller
