/*
 * Turns request records into ordered JSON objects through a set of ToJson overloads. Most members
 * go through put, which leaves out absent optionals, and the order of the calls is the order of
 * the keys in the output. The batch record reuses the overload of its element type. No value is
 * checked or changed on the way.
 */
#include "http_open_api/product/common_module/utils/control_records.h"

namespace types {

namespace {

// Presence decides, not the value: a held zero, false or empty text is still written. A Mute
// holding false gives "mute":false, while an absent Mute gives no key.
template <class T>
void put(nlohmann::ordered_json& j, const char* key, const std::optional<T>& v)
{
    if (v) j[key] = *v;
}

// A default ordered_json is null; starting from an object makes a record with no member present
// print as {} instead.
nlohmann::ordered_json object()
{
    return nlohmann::ordered_json::object();
}

}  // namespace

nlohmann::ordered_json ToJson(const DeviceStateControl& r)
{
    auto j = object();
    put(j, "primative", r.Primative);
    put(j, "state", r.State);
    put(j, "pcPowerOn", r.PcPowerOn);
    put(j, "projectorPowerOn", r.ProjectorPowerOn);
    put(j, "projector2PowerOn", r.Projector2PowerOn);
    put(j, "shieldDevicePowerOn", r.ShieldDevicePowerOn);
    put(j, "elecClockScreenOn", r.ElecClockScreenOn);
    return j;
}

nlohmann::ordered_json ToJson(const VolumeControl& r)
{
    auto j = object();
    put(j, "primative", r.Primative);
    put(j, "mainVolume", r.MainVolume);
    put(j, "mainVolumeMute", r.MainVolumeMute);
    put(j, "micVolume", r.MicVolume);
    put(j, "micState", r.MicState);
    put(j, "broadcastVolume", r.BroadcastVolume);
    put(j, "mainVolIncdec", r.MainVolIncdec);
    put(j, "micVolIncdec", r.MicVolIncdec);
    return j;
}

nlohmann::ordered_json ToJson(const VideoChannelCtrl& r)
{
    auto j = object();
    put(j, "primative", r.Primative);
    put(j, "previewChannelSource", r.PreviewChannelSource);
    put(j, "projectorChannelSource", r.ProjectorChannelSource);
    return j;
}

// With only Action 1 and SessionID 7 present the result is {"action":1,"sessionID":7}.
nlohmann::ordered_json ToJson(const BroadcastCtrl& r)
{
    auto j = object();
    put(j, "primative", r.Primative);
    put(j, "action", r.Action);
    put(j, "sessionID", r.SessionID);
    put(j, "taskType", r.TaskType);
    put(j, "taskName", r.TaskName);
    put(j, "url", r.Url);
    return j;
}

// Also makes the elements of the batch list in the DevRfBatchControl overload.
nlohmann::ordered_json ToJson(const RfModeCtrl& r)
{
    auto j = object();
    put(j, "id", r.Id);
    put(j, "mode", r.Mode);
    return j;
}

nlohmann::ordered_json ToJson(const TeachDeviceCtrl& r)
{
    auto j = object();
    put(j, "primative", r.Primative);
    put(j, "id", r.Id);
    put(j, "type", r.Type);
    put(j, "action", r.Action);
    put(j, "force", r.Force);
    return j;
}

nlohmann::ordered_json ToJson(const AudioOutputCtrl& r)
{
    auto j = object();
    put(j, "primative", r.Primative);
    put(j, "type", r.Type);
    put(j, "enable", r.Enable);
    put(j, "volume", r.Volume);
    put(j, "mute", r.Mute);
    put(j, "incdec", r.Incdec);
    return j;
}

nlohmann::ordered_json ToJson(const ReportAuxDev& r)
{
    auto j = object();
    put(j, "primative", r.Primative);
    put(j, "devname", r.Devname);
    // The id is text here, so it is written in quotes, unlike the numeric id of TeachDeviceCtrl.
    put(j, "id", r.Id);
    put(j, "version", r.Version);
    put(j, "platform", r.Platform);
    return j;
}

nlohmann::ordered_json ToJson(const TroublesState& r)
{
    auto j = object();
    put(j, "primative", r.Primative);
    put(j, "system", r.System);
    put(j, "pc", r.Pc);
    put(j, "audio", r.Audio);
    put(j, "projector", r.Projector);
    put(j, "bigScreen", r.BigScreen);
    put(j, "lectureTable", r.LectureTable);
    return j;
}

nlohmann::ordered_json ToJson(const UserFeedback& r)
{
    auto j = object();
    put(j, "primative", r.Primative);
    put(j, "system", r.System);
    put(j, "pc", r.Pc);
    // Projector comes before audio, the reverse of TroublesState; both follow the member order of
    // their structs.
    put(j, "projector", r.Projector);
    put(j, "audio", r.Audio);
    return j;
}

nlohmann::ordered_json ToJson(const PowerOnCtrlData& r)
{
    auto j = object();
    // These keys begin with a capital, and both are written whatever they hold: a default record
    // gives {"Type":0,"Value":""}.
    j["Type"] = r.Type;
    j["Value"] = r.Value;
    return j;
}

nlohmann::ordered_json ToJson(const DevRfBatchControl& r)
{
    auto j = object();
    // An absent list gives {}, a present but empty one gives {"command":[]}.
    if (r.Command) {
        auto list = nlohmann::ordered_json::array();
        for (const auto& e : *r.Command) list.push_back(ToJson(e));
        j["command"] = list;
    }
    return j;
}

}  // namespace types
