// The two services as the API layer sees them. Operations are added here as
// the routes that call them are built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http_open_api/openAPI_module/manager/account_info.h"
#include "http_open_api/product/common_module/utils/control_records.h"

namespace manager {

using ServiceID = int;
constexpr ServiceID kAuthentication = 0;
constexpr ServiceID kController = 1;

class IAuthentication {
   public:
    virtual ~IAuthentication() = default;
    // The legacy state URLs.
    virtual std::vector<std::string> GetActiveEventUrl() = 0;
    // The ten token texts of the session table.
    virtual std::vector<std::string> GetActiveToken() = 0;
    // The result code; the token on success.
    virtual int64_t Login(const std::string& clientIp, const std::string& user, const std::string& password,
                          const std::string& ts, const std::string& id, std::string* token) = 0;
    virtual int64_t Logout(const std::string& clientIp, const std::string& user) = 0;
    virtual void SetDevPasswd(const std::string& passwd) = 0;
    // The result code; the stored URL on success.
    virtual int64_t StateEventRegister(const std::string& clientIp, const std::string& url, std::string* stored) = 0;
    virtual int64_t StateEventUnRegister(const std::string& clientIp) = 0;
};

class IController {
   public:
    virtual ~IController() = default;
    // The legacy status view and its result code.
    virtual int64_t GetStatus(nlohmann::ordered_json* view) = 0;
    // The whole get-status answer (envelope and view) when the service keeps
    // it; false: the caller builds it from GetStatus.
    virtual bool GetStatusAnswer(std::string* /*answer*/) { return false; }

    // Control operations: 0, or -1 when the message could not be encoded or
    // handed to the local link.
    virtual int64_t AudioOutputCtrl(const types::AudioOutputCtrl& ctrl) = 0;
    virtual int64_t BroadcastActionCtrl(int32_t action) = 0;
    virtual int64_t BroadcastVolumeCtrl(int32_t volume) = 0;
    virtual int64_t ChannelSwitchCtrl(const types::VideoChannelCtrl& ctrl) = 0;
    virtual int64_t DeviceDisable() = 0;
    virtual int64_t DevicePowerOff() = 0;
    virtual int64_t DevicePowerOn() = 0;
    // The cached base information; the code is always 0.
    virtual int64_t GetDevBaseInfo(BaseInfoResponse* info) = 0;
    // A copy of the cached open-API account.
    virtual OpenApiAccountInfo GetOpenApiAccountInfo() = 0;
    // The V1 views for a list of member keys; the code is always 0.
    virtual int64_t GetV1Config(const std::vector<std::string>& keys, nlohmann::ordered_json* view) = 0;
    virtual int64_t GetV1Status(const std::vector<std::string>& keys, nlohmann::ordered_json* view) = 0;
    // URL lists of the event subscriptions.
    virtual std::vector<std::string> GetV1ConfigActiveEventUrl() = 0;
    virtual std::vector<std::string> GetV1NotifyActiveEventUrl() = 0;
    virtual std::vector<std::string> GetV1StateActiveEventUrl() = 0;
    virtual std::vector<std::string> GetV3NotifyDataUrl() = 0;
    virtual int64_t MagneticLockCtrl(int32_t action) = 0;
    virtual int64_t MainVolumeStateCtrl(const types::VolumeControl& ctrl) = 0;
    virtual int64_t MicVolumeStateCtrl(const types::VolumeControl& ctrl) = 0;
    virtual int64_t NfcDetectCtrl(const std::string& card) = 0;
    virtual int64_t PcStateCtrl(int32_t state) = 0;
    virtual int64_t ProjectorStateCtrl(const types::DeviceStateControl& ctrl) = 0;
    virtual int64_t RecordCtrl(int32_t cmd) = 0;
    virtual int64_t ReportAuxDev(const types::ReportAuxDev& report) = 0;
    virtual int64_t ReportTroubles(const types::TroublesState& report) = 0;
    virtual int64_t ReportUserFeedback(const types::UserFeedback& report) = 0;
    virtual int64_t RfModeCtrl(int32_t id, int32_t mode) = 0;
    virtual int64_t TeachDeviceCtrl(const types::TeachDeviceCtrl& ctrl) = 0;
    // Event subscriptions of a client address: the register operations give
    // back the stored URL; -4 for a URL that is not http or https.
    virtual int64_t V1ConfigEventRegister(const std::string& clientIp, const std::string& url, std::string* stored) = 0;
    virtual int64_t V1ConfigEventUnRegister(const std::string& clientIp) = 0;
    virtual int64_t V1DeviceNotifyAction(int32_t type, int32_t action) = 0;
    virtual int64_t V1DevicePowerOn(const types::PowerOnCtrlData& data) = 0;
    virtual int64_t V1NotifyEventRegister(const std::string& clientIp, const std::string& url, std::string* stored) = 0;
    virtual int64_t V1NotifyEventUnRegister(const std::string& clientIp) = 0;
    virtual int64_t V1RfModeBatchCtrl(const types::DevRfBatchControl& batch) = 0;
    virtual int64_t V1StateEventRegister(const std::string& clientIp, const std::string& url, std::string* stored) = 0;
    virtual int64_t V1StateEventUnRegister(const std::string& clientIp) = 0;
    // Hands the JSON text to the local link as it is.
    virtual int64_t V3CommandsCtrl(const std::string& text) = 0;
    virtual int64_t V3NotifyDataRegister(const std::string& clientIp, const std::string& url, std::string* stored) = 0;
    virtual int64_t V3NotifyDataUnRegister(const std::string& clientIp) = 0;
    virtual int64_t VideoMatrixCtrl(int32_t input, int32_t output) = 0;
};

}  // namespace manager
