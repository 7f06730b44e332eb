// The control operations of the controller service: each picks its sender,
// compares some requests with the status cache, and turns the outcome into a
// result code (a message the link could not take is a failure).
#include <cstdio>

#include "http_open_api/openAPI_module/service/controller/cache_config.h"
#include "http_open_api/openAPI_module/service/controller/control_link.h"
#include "http_open_api/openAPI_module/service/controller/control_senders.h"
#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "http_open_api/product/common_module/log/logger.h"

namespace controller {

namespace {

// 0 when the sender succeeded; else the failure line and -1.
int64_t answer(const std::string& err, const char* failLine, bool infoLevel = false)
{
    // The senders report through their text: empty means the link took the message, or that the
    // sender had nothing to send. So 0 does not say that the device has acted.
    if (err.empty()) return 0;
    if (infoLevel)
        logger::Info(failLine);
    else
        logger::Error(failLine);
    return -1;
}

}  // namespace

// The three system state methods share one message kind and differ in its number: 1 for on, 0 for
// off, 2 for disable.
int64_t Service::DevicePowerOn()
{
    logger::Info("DevicePowerOn success");
    return answer(sendSystemStateControl(1), "send Login request fail");
}

int64_t Service::DevicePowerOff()
{
    logger::Info("DevicePowerOff success");
    return answer(sendSystemStateControl(0), "send Logout request fail");
}

int64_t Service::DeviceDisable()
{
    logger::Info("DeviceDisable success");
    return answer(sendSystemStateControl(2), "send Disable request fail");
}

// A request for the state the cache already holds is answered with 0 and no message. The
// comparison relies on the last reported status, not on a query to the device.
int64_t Service::PcStateCtrl(int32_t state)
{
    if (state == status_.Get().PcState) return 0;
    return answer(sendPcControl(state), "send pc control request fail");
}

// Unlike the broadcast volume, this is sent without a look at the cached status. Members absent
// from the request stay absent from the message.
int64_t Service::MainVolumeStateCtrl(const types::VolumeControl& ctrl)
{
    return answer(sendMainVolumeControl(ctrl), "send Main Volume control request fail");
}

int64_t Service::MicVolumeStateCtrl(const types::VolumeControl& ctrl)
{
    printf("MicVolumeStateCtrl data: %s\n", types::Describe("VolumeControl", ctrl).c_str());
    return answer(sendMicVolumeControl(ctrl), "send Mic Volume control request fail");
}

int64_t Service::ProjectorStateCtrl(const types::DeviceStateControl& ctrl)
{
    return answer(sendProjectorControl(ctrl), "send Projector control request fail");
}

int64_t Service::ChannelSwitchCtrl(const types::VideoChannelCtrl& ctrl)
{
    return answer(sendChannelSwitchSourceControl(ctrl), "send Channel Switch control request fail");
}

int64_t Service::BroadcastActionCtrl(int32_t action)
{
    // One copy of the status serves both the comparison and the session id, so the two values
    // belong to the same moment.
    systemStatus st = status_.Get();
    if (action == st.BroadcastState) return 0;
    return answer(sendBroadcastActionControl(action, st.BroadcastSessionID),
                  "send BroadcastAction control request fail");
}

// The request is compared before the sender scales it. With 2 cached, a request for 3 still goes
// out, although VolumeToDevice turns both into 1.
int64_t Service::BroadcastVolumeCtrl(int32_t volume)
{
    if (volume == status_.Get().BroadcastVol) return 0;
    return answer(sendBroadcastVolumeControl(volume), "send BroadcastVolume control request fail");
}

// Sends only for ids found in the cached device list, so an unknown id gives 0 without a message.
// The sender gets the mode after RfCommand: mode 1 goes out as 9. The first failed send ends the
// loop with -1.
int64_t Service::RfModeCtrl(int32_t id, int32_t mode)
{
    // Entries that no report filled carry id 0, so id 0 goes once per such entry.
    std::vector<RfState> devices = status_.Get().RfDevState;
    for (const RfState& d : devices) {
        if (d.ID != id) continue;
        if (answer(sendRfDeviceControl(id, RfCommand(mode)), "send RfModeCtrl control request fail") != 0) return -1;
    }
    return 0;
}

int64_t Service::RecordCtrl(int32_t cmd)
{
    return answer(sendRecordControl(cmd), "send Record control request fail");
}

// A request without id, type or action, or with a type other than 0 to 2, sends nothing and still
// gives 0. The request is logged after the attempt, whatever its outcome, and a failure is logged
// at info level.
int64_t Service::TeachDeviceCtrl(const types::TeachDeviceCtrl& ctrl)
{
    std::string err = sendTeachDeviceControl(ctrl);
    logger::Info("TeachDeviceCtrl data: " + types::Describe("TeachDeviceCtrl", ctrl));
    return answer(err, "send teach device control request fail", true);
}

int64_t Service::AudioOutputCtrl(const types::AudioOutputCtrl& ctrl)
{
    std::string err = sendAudioOutputControl(ctrl);
    logger::Info("AudioOutputCtrl data: " + types::Describe("AudioOutputCtrl", ctrl));
    return answer(err, "send audio output control request fail");
}

int64_t Service::MagneticLockCtrl(int32_t action)
{
    return answer(sendMagneticLockControl(action), "send Magnetic Lock control request fail");
}

// Output 1 addresses the projector channel and output 2 the preview channel; the sender makes that
// choice.
int64_t Service::VideoMatrixCtrl(int32_t input, int32_t output)
{
    return answer(sendVideoMatrixControl(input, output), "send Video Matrix control request fail");
}

// Card data from this call goes out as type 2, which sets it apart from the type 1 and type 4
// messages of the V1 power-on path.
int64_t Service::NfcDetectCtrl(const std::string& card)
{
    return answer(sendNfcDetectControl(2, card), "send icData control request fail");
}

int64_t Service::ReportAuxDev(const types::ReportAuxDev& report)
{
    std::string err = sendAuxDevReport(report);
    logger::Info("ReportAuxDev data: " + types::Describe("ReportAuxDev", report));
    return answer(err, "send aux dev request fail");
}

int64_t Service::ReportTroubles(const types::TroublesState& report)
{
    std::string err = sendTroublesReport(report);
    logger::Info("ReportTroubles data: " + types::Describe("TroublesState", report));
    return answer(err, "send report troubles request fail");
}

int64_t Service::ReportUserFeedback(const types::UserFeedback& report)
{
    std::string err = sendUserFeedbackReport(report);
    logger::Info("Report UserFeedback data: " + types::Describe("UserFeedback", report));
    return answer(err, "send report UserFeedback request fail");
}

// The sender picks the message by data.Type, and a type it does not know gives 0 with nothing
// sent. A failed send leaves two log lines, one from the sender and one from answer.
int64_t Service::V1DevicePowerOn(const types::PowerOnCtrlData& data)
{
    return answer(sendV1PowerOnCtrl(data), "send device power on request fail");
}

int64_t Service::V1DeviceNotifyAction(int32_t type, int32_t action)
{
    return answer(sendNotifyAction(type, action), "send device notify action request fail");
}

// The whole batch travels in one message and is not matched against the cached device list, unlike
// RfModeCtrl.
int64_t Service::V1RfModeBatchCtrl(const types::DevRfBatchControl& batch)
{
    return answer(sendV1RfModeBatchCtrl(batch), "send V1 RfModeBatch control request fail");
}

// The text is handed over exactly as given: it gets no kind member, no EncodeMessage step and no
// log line here. The caller must therefore supply a complete message.
int64_t Service::V3CommandsCtrl(const std::string& text)
{
    return ControlLinkSend(text).empty() ? 0 : -1;
}

// Supplies the account login check. Until a complete account report has come in, the strings are
// empty and the login is answered with 10003.
manager::OpenApiAccountInfo Service::GetOpenApiAccountInfo()
{
    AccountInfo a = config_.Account();
    // Filled by position, so the member order of the manager's struct must stay device id,
    // account, sign password, sign type.
    return {a.DeviceId, a.Account, a.SignPass, a.SignType};
}

// Gives 0 even before the first report, with empty fields. A caller that needs the device id has
// to test it, as signatureLogin does.
int64_t Service::GetDevBaseInfo(manager::BaseInfoResponse* info)
{
    logger::Info("GetDevBaseInfo");
    BaseInfo b = config_.Base();
    *info = {b.Id, b.Version, b.Platform, b.DevType};
    return 0;
}

}  // namespace controller
