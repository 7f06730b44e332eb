/*
 * Turns the "data" object of a controller request into typed records, one Decode overload per
 * record type. Most overloads bind optional members, so a route can tell a missing member from one
 * sent as zero. A few use plain members, where that difference is lost, and the batch record walks
 * its list by hand. Success means only that the members had acceptable types: whether a required
 * one is present is left to the route.
 */
#include "http_open_api/openAPI_module/api/controller_records.h"

#include "http_open_api/product/common_module/utils/json_bind.h"

namespace api {

namespace {

using util::JsonBinder;

// A member that is 0 (or empty) when absent.
template <class T>
bool plain(JsonBinder& b, const char* name, T* out)
{
    // Reading through an optional lets an absent member pass: a missing number leaves v empty and
    // *out becomes 0. *out is written even when binding fails, so callers may use it only after a
    // true result.
    std::optional<T> v;
    b.Opt(name, &v);
    *out = v.value_or(T{});
    return b.ok();
}

}  // namespace

// Nothing is checked between the members; the binder collects the outcome and ok() gives one
// verdict at the end. On false the record may be partly filled and must be dropped.
bool Decode(const nlohmann::json& d, types::DeviceStateControl* r)
{
    JsonBinder b(d);
    b.Opt("primative", &r->Primative).Opt("state", &r->State).Opt("pcPowerOn", &r->PcPowerOn);
    b.Opt("projectorPowerOn", &r->ProjectorPowerOn).Opt("projector2PowerOn", &r->Projector2PowerOn);
    b.Opt("shieldDevicePowerOn", &r->ShieldDevicePowerOn).Opt("elecClockScreenOn", &r->ElecClockScreenOn);
    return b.ok();
}

// One record serves the main, microphone and broadcast volume routes, so none of its members can
// be made mandatory here.
bool Decode(const nlohmann::json& d, types::VolumeControl* r)
{
    JsonBinder b(d);
    b.Opt("primative", &r->Primative).Opt("mainVolume", &r->MainVolume).Opt("mainVolumeMute", &r->MainVolumeMute);
    b.Opt("micVolume", &r->MicVolume).Opt("micState", &r->MicState).Opt("broadcastVolume", &r->BroadcastVolume);
    b.Opt("mainVolIncdec", &r->MainVolIncdec).Opt("micVolIncdec", &r->MicVolIncdec);
    return b.ok();
}

bool Decode(const nlohmann::json& d, types::VideoChannelCtrl* r)
{
    JsonBinder b(d);
    b.Opt("primative", &r->Primative).Opt("previewChannelSource", &r->PreviewChannelSource);
    b.Opt("projectorChannelSource", &r->ProjectorChannelSource);
    return b.ok();
}

bool Decode(const nlohmann::json& d, types::BroadcastCtrl* r)
{
    JsonBinder b(d);
    b.Opt("primative", &r->Primative).Opt("action", &r->Action).Opt("sessionID", &r->SessionID);
    b.Opt("taskType", &r->TaskType).Opt("taskName", &r->TaskName).Opt("url", &r->Url);
    return b.ok();
}

bool Decode(const nlohmann::json& d, types::RfModeCtrl* r)
{
    JsonBinder b(d);
    b.Opt("id", &r->Id).Opt("mode", &r->Mode);
    return b.ok();
}

bool Decode(const nlohmann::json& d, types::RecorderCtrl* r)
{
    JsonBinder b(d);
    b.Opt("primative", &r->Primative).Opt("cmd", &r->Cmd);
    return b.ok();
}

bool Decode(const nlohmann::json& d, types::TeachDeviceCtrl* r)
{
    JsonBinder b(d);
    b.Opt("primative", &r->Primative).Opt("id", &r->Id).Opt("type", &r->Type).Opt("action", &r->Action);
    b.Opt("force", &r->Force);
    return b.ok();
}

bool Decode(const nlohmann::json& d, types::AudioOutputCtrl* r)
{
    JsonBinder b(d);
    b.Opt("primative", &r->Primative).Opt("type", &r->Type).Opt("enable", &r->Enable).Opt("volume", &r->Volume);
    b.Opt("mute", &r->Mute).Opt("incdec", &r->Incdec);
    return b.ok();
}

// Action is a plain value, so the route receives 0 both for a missing member and for a 0 that was
// sent.
bool Decode(const nlohmann::json& d, types::MagneticLock* r)
{
    JsonBinder b(d);
    return plain(b, "Action", &r->Action);
}

// The second member is bound only if the first succeeded, so a bad Input leaves Output as it was.
bool Decode(const nlohmann::json& d, types::VideoMatrix* r)
{
    JsonBinder b(d);
    return plain(b, "Input", &r->Input) && plain(b, "Output", &r->Output);
}

bool Decode(const nlohmann::json& d, types::NfcDetect* r)
{
    JsonBinder b(d);
    b.Opt("primative", &r->Primative).Opt("type", &r->Type).Opt("icCard", &r->IcCard);
    return b.ok();
}

bool Decode(const nlohmann::json& d, types::ReportAuxDev* r)
{
    JsonBinder b(d);
    b.Opt("primative", &r->Primative).Opt("devname", &r->Devname).Opt("id", &r->Id);
    b.Opt("version", &r->Version).Opt("platform", &r->Platform);
    return b.ok();
}

bool Decode(const nlohmann::json& d, types::TroublesState* r)
{
    JsonBinder b(d);
    b.Opt("primative", &r->Primative).Opt("system", &r->System).Opt("pc", &r->Pc).Opt("audio", &r->Audio);
    b.Opt("projector", &r->Projector).Opt("bigScreen", &r->BigScreen).Opt("lectureTable", &r->LectureTable);
    return b.ok();
}

bool Decode(const nlohmann::json& d, types::UserFeedback* r)
{
    JsonBinder b(d);
    b.Opt("primative", &r->Primative).Opt("system", &r->System).Opt("pc", &r->Pc);
    b.Opt("projector", &r->Projector).Opt("audio", &r->Audio);
    return b.ok();
}

bool Decode(const nlohmann::json& d, types::PowerOnCtrlData* r)
{
    JsonBinder b(d);
    return plain(b, "Type", &r->Type) && plain(b, "Value", &r->Value);
}

bool Decode(const nlohmann::json& d, types::NotifyActionData* r)
{
    JsonBinder b(d);
    return plain(b, "Type", &r->Type) && plain(b, "Action", &r->Action);
}

// Written out by hand because the member is a list of records, each of which needs its own Decode
// call.
bool Decode(const nlohmann::json& d, types::DevRfBatchControl* r)
{
    if (!d.is_object()) return false;
    const nlohmann::json* list = util::FindMember(d, "command");
    // A missing or null list is valid and leaves Command unset, which stays distinct from an empty
    // list.
    if (!list || list->is_null()) return true;
    if (!list->is_array()) return false;
    // Created before the loop so that "command": [] gives a present list with no entries.
    r->Command.emplace();
    for (const auto& e : *list) {
        // One malformed element fails the whole record. For [null, {"id": ..., "mode": ...}] the
        // result has two entries, the first with both members unset, so positions match the
        // request.
        types::RfModeCtrl item;
        // A null element stays an empty record.
        if (!e.is_null() && !Decode(e, &item)) return false;
        r->Command->push_back(item);
    }
    return true;
}

bool Decode(const nlohmann::json& d, types::StatusType* r)
{
    JsonBinder b(d);
    b.Opt("status", &r->Status);
    return b.ok();
}

// Only the type of the list is checked; its names go to the service as they came.
bool Decode(const nlohmann::json& d, types::ConfigsType* r)
{
    JsonBinder b(d);
    b.Opt("configs", &r->Configs);
    return b.ok();
}

}  // namespace api
