/*
 * Builds the JSON messages for the local link. A sender usually starts with message(), adds
 * members and calls send(), which encodes, logs and passes the text to ControlLinkSend. An empty
 * result means success, and some senders also return it when a request has nothing to send.
 * Members keep the order in which they are added, so the kind comes first. Volumes and RF modes
 * are converted to device values on the way.
 */
#include "http_open_api/openAPI_module/service/controller/control_senders.h"

#include "http_open_api/openAPI_module/service/controller/control_link.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/utils/types.h"

namespace controller {

namespace {

using nlohmann::ordered_json;

ordered_json message(const char* kind)
{
    ordered_json m = ordered_json::object();
    // The key is sent with exactly this spelling, and send_members compares against it too.
    m["primative"] = kind;
    return m;
}

// An unset value leaves its key out, so the message keeps "not given" apart from 0.
template <class T>
void put(ordered_json& m, const char* key, const std::optional<T>& v)
{
    if (v) m[key] = *v;
}

std::string dump(const ordered_json& j)
{
    // Compact output on one line, with non-ASCII text left as UTF-8. Invalid UTF-8 is replaced by
    // the substitute character; the library's default would throw instead.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Logs the text and hands it to the link.
std::string send_text(const std::string& text)
{
    logger::Info("devStateCtrlJson: " + text);
    return ControlLinkSend(text);
}

std::string send(const ordered_json& msg)
{
    return send_text(EncodeMessage(msg));
}

// One element of an RfDevCtrl "command" list.
ordered_json rf_element(int32_t id, uint8_t command)
{
    ordered_json e = ordered_json::object();
    e["id"] = id;
    e["command"] = command;
    return e;
}

// Copies every member of a record after the kind, as present.
std::string send_members(const char* kind, const ordered_json& record)
{
    // The kind is written first, and a member of the same name in the record is skipped so that it
    // cannot overwrite it.
    ordered_json m = message(kind);
    for (auto it = record.begin(); it != record.end(); ++it)
        if (it.key() != "primative") m[it.key()] = it.value();
    return send(m);
}

}  // namespace

// Scales 0..100 to 0..63, rounding toward zero, then clamps: 50 gives 31, 100 gives 63, 150 gives
// 94 and so 63, -5 gives 0. The product is taken in 64 bits because a large 32-bit input times 63
// would overflow.
int32_t VolumeToDevice(int32_t v)
{
    int64_t d = static_cast<int64_t>(v) * 63 / 100;
    if (d > 63) return 63;
    if (d < 0) return 0;
    return static_cast<int32_t>(d);
}

// Sets bit 3 and keeps the low byte: mode 1 becomes 9, mode 8 stays 8, and 256 becomes 8 because
// its higher bit is cut off.
uint8_t RfCommand(int32_t mode)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(mode) | 8u);
}

std::string EncodeMessage(const ordered_json& msg)
{
    return types::HtmlSafeJson(dump(msg));
}

std::string sendSystemStateControl(int32_t state)
{
    logger::Info("sendSystemStateControl， state：" + std::to_string(state));
    ordered_json m = message("DeviceStateCtrl");
    m["state"] = state;
    return send(m);
}

std::string sendPcControl(int32_t state)
{
    logger::Info("sendPcControl， state：" + std::to_string(state));
    ordered_json m = message("DeviceStateCtrl");
    m["pcPowerOn"] = state;
    return send(m);
}

std::string sendMainVolumeControl(const types::VolumeControl& ctrl)
{
    logger::Info("sendMainVolumeControl ctrl" + dump(types::ToJson(ctrl)));
    ordered_json m = message("VolumeCtrl");
    // Only the volume is scaled; the mute value goes out as received. If neither is set, the
    // message carries just its kind.
    if (ctrl.MainVolume) m["mainVolume"] = VolumeToDevice(*ctrl.MainVolume);
    put(m, "mainVolumeMute", ctrl.MainVolumeMute);
    return send(m);
}

std::string sendMicVolumeControl(const types::VolumeControl& ctrl)
{
    logger::Info("sendMicVolumeControl ctrl" + dump(types::ToJson(ctrl)));
    ordered_json m = message("VolumeCtrl");
    if (ctrl.MicVolume) m["micVolume"] = VolumeToDevice(*ctrl.MicVolume);
    put(m, "micState", ctrl.MicState);
    return send(m);
}

std::string sendProjectorControl(const types::DeviceStateControl& ctrl)
{
    logger::Info("sendProjectorControl ctrl" + dump(types::ToJson(ctrl)));
    ordered_json m = message("DeviceStateCtrl");
    put(m, "projectorPowerOn", ctrl.ProjectorPowerOn);
    put(m, "projector2PowerOn", ctrl.Projector2PowerOn);
    return send(m);
}

std::string sendChannelSwitchSourceControl(const types::VideoChannelCtrl& ctrl)
{
    logger::Info("sendChannelSwitchSourceControl ctrl" + dump(types::ToJson(ctrl)));
    ordered_json m = message("VideoChannelCtrl");
    put(m, "previewChannelSource", ctrl.PreviewChannelSource);
    put(m, "projectorChannelSource", ctrl.ProjectorChannelSource);
    return send(m);
}

std::string sendBroadcastActionControl(int32_t action, int32_t sessionId)
{
    logger::Info("sendBroadcastActionControl state：" + std::to_string(action));
    ordered_json m = message("BroadcastCtrl");
    m["action"] = action;
    m["sessionID"] = sessionId;
    return send(m);
}

std::string sendBroadcastVolumeControl(int32_t volume)
{
    logger::Info("sendBroadcastVolumeControl state：" + std::to_string(volume));
    ordered_json m = message("VolumeCtrl");
    m["broadcastVolume"] = VolumeToDevice(volume);
    return send(m);
}

std::string sendRfDeviceControl(int32_t id, uint8_t command)
{
    logger::Info("sendRfModeControl state：" + std::to_string(command));
    ordered_json m = message("RfDevCtrl");
    // A list even for one device, so single and batch control share the same message shape.
    ordered_json list = ordered_json::array();
    list.push_back(rf_element(id, command));
    m["command"] = list;
    return send(m);
}

std::string sendRecordControl(int32_t cmd)
{
    logger::Info("sendRecordControl cmd" + std::to_string(cmd));
    ordered_json m = message("RecordCtrl");
    m["cmd"] = cmd;
    return send(m);
}

// The type selects the message: 0 for the PC, 1 for a projector, 2 for a screen. An incomplete
// request or another type returns the empty string without sending.
std::string sendTeachDeviceControl(const types::TeachDeviceCtrl& ctrl)
{
    if (!ctrl.Id || !ctrl.Type || !ctrl.Action) return "";
    const int32_t id = *ctrl.Id, action = *ctrl.Action;
    switch (*ctrl.Type) {
    case 0: {
        ordered_json m = message("DeviceStateCtrl");
        // Action 1 switches on. Any other action gives 2 if Force is set and 0 if not, so action 0
        // with Force true sends 2.
        if (id == 0) m["pcPowerOn"] = action == 1 ? 1 : (ctrl.Force.value_or(false) ? 2 : 0);
        return send(m);
    }
    case 1: {
        ordered_json m = message("DeviceStateCtrl");
        // Ids 0 and 1 choose the first and second projector; with another id the message goes out
        // without a power member.
        if (id == 0) m["projectorPowerOn"] = action;
        if (id == 1) m["projector2PowerOn"] = action;
        return send(m);
    }
    case 2: {
        ordered_json m = message("ScreenCtrl");
        m["id"] = id;
        m["action"] = action;
        return send(m);
    }
    default:
        return "";
    }
}

std::string sendAudioOutputControl(const types::AudioOutputCtrl& ctrl)
{
    logger::Info("sendAudioOutputControl ctrl" + dump(types::ToJson(ctrl)));
    ordered_json m = message("VolumeCtrl");
    // A missing Enable counts as true. Enable false holds back volume and mute, while the step
    // value Incdec is still sent.
    const bool enabled = ctrl.Enable.value_or(true);
    if (ctrl.Type && *ctrl.Type == 0) {
        if (enabled && ctrl.Volume) m["mainVolume"] = VolumeToDevice(*ctrl.Volume);
        if (enabled && ctrl.Mute) m["mainVolumeMute"] = *ctrl.Mute ? 1 : 0;
        put(m, "mainVolIncdec", ctrl.Incdec);
    } else if (ctrl.Type && *ctrl.Type == 1) {
        if (enabled && ctrl.Volume) m["micVolume"] = VolumeToDevice(*ctrl.Volume);
        // The microphone member means "on", the reverse of mainVolumeMute: Mute true sends
        // micState 0 but mainVolumeMute 1.
        if (enabled && ctrl.Mute) m["micState"] = *ctrl.Mute ? 0 : 1;
        put(m, "micVolIncdec", ctrl.Incdec);
    }
    return send(m);
}

std::string sendMagneticLockControl(int32_t action)
{
    logger::Info("sendMagneticLockControl cmd" + std::to_string(action));
    ordered_json m = message("MagneticLockCtrl");
    m["unlockAction"] = action;
    return send(m);
}

std::string sendVideoMatrixControl(int32_t input, int32_t output)
{
    ordered_json m = message("VideoChannelCtrl");
    // Each output number sets one member; for an output other than 1 or 2 only the kind is sent.
    if (output == 2) m["previewChannelSource"] = input;
    if (output == 1) m["projectorChannelSource"] = input;
    return send(m);
}

std::string sendNfcDetectControl(int32_t type, const std::string& card)
{
    ordered_json m = message("NfcDetect");
    m["type"] = type;
    m["icCard"] = card;
    return send(m);
}

// Uses the card message with type 4, but goes around EncodeMessage: the plain dump with a newline
// added is handed over directly.
std::string sendQrCodeReverseScanControl(const std::string& card)
{
    logger::Info("qrcode: " + card);
    ordered_json m = message("NfcDetect");
    m["type"] = 4;
    m["icCard"] = card;
    std::string text = dump(m) + "\n";
    logger::Info("convert html:" + text);
    return send_text(text);
}

std::string sendAuxDevReport(const types::ReportAuxDev& report)
{
    logger::Info("sendAuxDev Report" + dump(types::ToJson(report)));
    ordered_json m = message("ReportAuxDev");
    // All four members or none: if one is missing, the message holds only its kind.
    if (report.Devname && report.Id && report.Version && report.Platform) {
        m["devname"] = *report.Devname;
        m["id"] = *report.Id;
        m["version"] = *report.Version;
        m["platform"] = *report.Platform;
    }
    return send(m);
}

std::string sendTroublesReport(const types::TroublesState& report)
{
    return send_members("ReportTroubles", types::ToJson(report));
}

std::string sendUserFeedbackReport(const types::UserFeedback& report)
{
    return send_members("ReportUserFeedback", types::ToJson(report));
}

// Type 0 is a plain power-on, types 1, 2 and 4 send the value as card data, and type 3 sends it as
// a scanned code. Other types send nothing and count as success.
std::string sendV1PowerOnCtrl(const types::PowerOnCtrlData& data)
{
    std::string err;
    switch (data.Type) {
    case 0:
        err = sendSystemStateControl(1);
        break;
    case 1:
    case 2:
    case 4:
        err = sendNfcDetectControl(1, data.Value);
        break;
    case 3:
        err = sendQrCodeReverseScanControl(data.Value);
        break;
    default:
        return "";
    }
    if (!err.empty()) logger::Info("send Login request fail");
    return err;
}

std::string sendNotifyAction(int32_t type, int32_t action)
{
    ordered_json m = message("DevNotifyActon");
    m["type"] = type;
    m["action"] = action;
    return send(m);
}

std::string sendV1RfModeBatchCtrl(const types::DevRfBatchControl& batch)
{
    logger::Info("send V1 RfModeBatch ctrl" + dump(types::ToJson(batch)));
    ordered_json m = message("RfDevCtrl");
    // Starts as JSON null and becomes an array with the first push_back. A missing or empty batch
    // is therefore sent as null, not as an empty list.
    ordered_json list = nullptr;
    if (batch.Command) {
        // A missing id is sent as 0, and a missing mode becomes command 8, the value of
        // RfCommand(0).
        for (const auto& e : *batch.Command)
            list.push_back(rf_element(e.Id.value_or(0), RfCommand(e.Mode.value_or(0))));
    }
    m["command"] = list;
    return send(m);
}

}  // namespace controller
