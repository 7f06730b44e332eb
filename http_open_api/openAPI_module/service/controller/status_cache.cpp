/*
 * Turns the partial status messages of the main program into one typed record and renders that
 * record as legacy JSON. Merge decodes a whole message into local optionals first and takes the
 * lock only once everything has been accepted, so a rejected message leaves the cache as it was.
 * Members missing from a message keep their cached value, while a reported device list replaces
 * the old one whole. Writers raise the version counter while still holding the lock, and
 * LegacyView works on the copy that Get returns.
 */
#include "http_open_api/openAPI_module/service/controller/status_cache.h"

#include "http_open_api/product/common_module/utils/json_bind.h"

namespace controller {

namespace {

using util::FindMember;
using util::JsonBinder;

// The member as an object, or null when absent or null; false when of another type.
bool object_member(const nlohmann::json& obj, const char* name, const nlohmann::json** out)
{
    const nlohmann::json* v = FindMember(obj, name);
    *out = nullptr;
    if (!v || v->is_null()) return true;
    if (!v->is_object()) return false;
    *out = v;
    return true;
}

// A list of objects (null: absent); each element through fn.
template <class Fn>
bool list_member(const nlohmann::json& obj, const char* name, bool* present, Fn fn)
{
    const nlohmann::json* v = FindMember(obj, name);
    *present = false;
    if (!v || v->is_null()) return true;
    if (!v->is_array()) return false;
    // An empty array passes and counts as present, whereas null counts as absent. When fn rejects
    // an element, the ones before it have already been handed over, so the caller must drop what
    // it collected.
    for (const auto& e : *v)
        if (!e.is_object() || !fn(e)) return false;
    *present = true;
    return true;
}

// An empty optional stands for a member the message did not carry; the cached value then stays.
template <class T>
void set_if(const std::optional<T>& v, T* field)
{
    if (v) *field = *v;
}

}  // namespace

// Scales with integer division, rounding toward zero: 63 gives 100, 32 gives 3200 / 63 = 50. The
// product is formed in 64 bits because a large int32_t times 100 would overflow, and the cap is
// applied before narrowing back.
int32_t VolumeToPercent(int32_t v)
{
    int64_t p = static_cast<int64_t>(v) * 100 / 63;
    return p > 100 ? 100 : static_cast<int32_t>(p);
}

bool StatusCache::Merge(const nlohmann::json& msg)
{
    if (!msg.is_object()) return false;
    std::optional<int32_t> state, sessionID, taskType, broadcastState, broadcastVol, temperature, humidity, troubles;
    std::optional<std::string> taskName, fileName, serverIp, qrcodeUrl;
    std::optional<bool> online;
    JsonBinder top(msg);
    top.Opt("state", &state).Opt("sessionID", &sessionID).Opt("taskType", &taskType).Opt("taskName", &taskName);
    top.Opt("fileName", &fileName).Opt("broadcastState", &broadcastState).Opt("broadcastVol", &broadcastVol);
    top.Opt("online", &online).Opt("serverIp", &serverIp).Opt("qrcodeUrl", &qrcodeUrl);
    top.Opt("temperature", &temperature).Opt("humidity", &humidity).Opt("troubleReport", &troubles);
    if (!top.ok()) return false;

    // A null pointer here means absent or null, and the section is then skipped; only a section of
    // another type rejects the message.
    const nlohmann::json *cc, *stub, *rec, *env;
    if (!object_member(msg, "centrolController", &cc) || !object_member(msg, "micChargeStub", &stub) ||
        !object_member(msg, "recordInfo", &rec) || !object_member(msg, "env", &env))
        return false;

    std::optional<int32_t> micAlarm;
    if (stub && !JsonBinder(*stub).Opt("micAlarmState", &micAlarm).ok()) return false;

    std::optional<int32_t> recState, recExt;
    if (rec && !JsonBinder(*rec).Opt("state", &recState).Opt("ext_cmd", &recExt).ok()) return false;

    std::optional<int32_t> noise, pm2dot5, light, co2, tvoc, ch2o;
    if (env && !JsonBinder(*env)
                    .Opt("noise", &noise)
                    .Opt("pm2dot5", &pm2dot5)
                    .Opt("light", &light)
                    .Opt("co2", &co2)
                    .Opt("tvoc", &tvoc)
                    .Opt("ch2o", &ch2o)
                    .ok())
        return false;

    std::optional<int32_t> pc, prj, prj1, mute, mic, preview, prjChannel, mainVol, micVol;
    std::vector<ScreenEntry> screens;
    std::vector<RfState> rf;
    bool haveScreens = false, haveRf = false;
    if (cc) {
        JsonBinder b(*cc);
        b.Opt("pcState", &pc).Opt("projectorState", &prj).Opt("projector1State", &prj1).Opt("mainAudMute", &mute);
        b.Opt("micState", &mic).Opt("previewChannel", &preview).Opt("projectorChannel", &prjChannel);
        b.Opt("mainAudVol", &mainVol).Opt("micAudVol", &micVol);
        if (!b.ok()) return false;
        bool ok = list_member(*cc, "screenState", &haveScreens, [&screens](const nlohmann::json& e) {
            std::optional<int32_t> id, st;
            if (!JsonBinder(e).Opt("id", &id).Opt("state", &st).ok()) return false;
            // An entry without an id or state is kept, with 0 in its place.
            screens.push_back({id.value_or(0), st.value_or(0)});
            return true;
        });
        ok = ok && list_member(*cc, "rfDevState", &haveRf, [&rf](const nlohmann::json& e) {
                 std::optional<int32_t> id;
                 // The command is decoded only so that a bad one rejects the message; its value is
                 // not stored.
                 std::optional<uint8_t> st, cmd;
                 if (!JsonBinder(e).Opt("id", &id).Opt("state", &st).Opt("command", &cmd).ok()) return false;
                 RfState r;
                 r.ID = id.value_or(0);
                 uint8_t s = st.value_or(0);
                 // State 0 leaves the entry at its defaults, offline. Otherwise the low three bits
                 // are the mode and a clear bit 0x40 sets DisLocal: 0x43 gives mode 3 with
                 // DisLocal false, 0x03 gives mode 3 with DisLocal true.
                 if (s != 0) {
                     r.Online = true;
                     r.Mode = s & 7;
                     r.DisLocal = (s & 0x40) == 0;
                 }
                 rf.push_back(r);
                 return true;
             });
        if (!ok) return false;
    }

    // No rejection is possible past this point. Any new check has to go above the lock, or a bad
    // message could be half applied.
    std::lock_guard<std::mutex> lock(sysStatusMutex_);
    systemStatus& s = sysStatus_;
    set_if(state, &s.SystemState);
    set_if(micAlarm, &s.MicAlarmState);
    set_if(pc, &s.PcState);
    set_if(prj, &s.ProjectorState);
    set_if(prj1, &s.Projector1State);
    set_if(mute, &s.MainAudMute);
    set_if(mic, &s.MicState);
    set_if(preview, &s.PreviewChannel);
    set_if(prjChannel, &s.ProjectorChannel);
    if (mainVol) s.MainAudVol = VolumeToPercent(*mainVol);
    if (micVol) s.MicAudVol = VolumeToPercent(*micVol);
    // Replaced whole, so an empty array clears the list.
    if (haveScreens) s.ScreenState = screens;
    if (haveRf) {
        // Always 30 entries once reported; reports beyond the 30th are ignored.
        s.RfDevState.assign(30, RfState{});
        // Slots follow the order of the report, not the ID. A report of two devices fills slots 0
        // and 1 and leaves 2 to 29 at their defaults.
        for (size_t i = 0; i < rf.size() && i < 30; i++) s.RfDevState[i] = rf[i];
    }
    set_if(sessionID, &s.BroadcastSessionID);
    set_if(taskType, &s.BroadcastTaskType);
    set_if(taskName, &s.BroadcastTaskName);
    set_if(fileName, &s.BroadcastFileName);
    set_if(broadcastState, &s.BroadcastState);
    if (broadcastVol) s.BroadcastVol = VolumeToPercent(*broadcastVol);
    set_if(online, &s.Online);
    set_if(serverIp, &s.ServerIp);
    set_if(qrcodeUrl, &s.QrcodeUrl);
    // Unlike the other members, both fields are replaced whenever recordInfo is present: a message
    // with only state 1 stores {1, 0} and drops the earlier ext_cmd.
    if (rec) s.RecordState = {recState.value_or(0), recExt.value_or(0)};
    set_if(temperature, &s.Temperature);
    set_if(humidity, &s.Humidity);
    set_if(noise, &s.Noise);
    set_if(pm2dot5, &s.Pm2dot5);
    set_if(light, &s.Light);
    set_if(co2, &s.Co2);
    set_if(tvoc, &s.Tvoc);
    set_if(ch2o, &s.Ch2o);
    // One bit per subsystem, lowest first in the field order of TroublesState: 5 sets System and
    // Audio to 1 and the other four to 0. All six are filled together, and V1StatusView relies on
    // that.
    if (troubles) {
        int32_t t = *troubles;
        s.Trouble = {t & 1, (t >> 1) & 1, (t >> 2) & 1, (t >> 3) & 1, (t >> 4) & 1, (t >> 5) & 1};
    }
    // Raised after the fields are written and before the lock is released, so a reader that sees
    // the new number and then calls Get receives data at least that new. It rises even if the
    // message changed no value.
    version_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

// Merge does not touch this field, so the value survives status updates.
void StatusCache::SetCoursePatrolState(int32_t state)
{
    std::lock_guard<std::mutex> lock(sysStatusMutex_);
    sysStatus_.CoursePatrolState = state;
    version_.fetch_add(1, std::memory_order_acq_rel);
}

// The copy includes the strings and lists, so the caller can read it without the lock.
systemStatus StatusCache::Get()
{
    std::lock_guard<std::mutex> lock(sysStatusMutex_);
    return sysStatus_;
}

// Must be called without the mutex held, since Get locks it and it is not recursive. Members come
// out in the order they are assigned here. The key spellings are part of the output:
// Projector1State goes out as "projector2State", and "ProjectorState" has a capital.
nlohmann::ordered_json StatusCache::LegacyView()
{
    systemStatus s = Get();
    nlohmann::ordered_json v;
    v["systemState"] = s.SystemState;
    v["previewChannel"] = s.PreviewChannel;
    v["projectorChannel"] = s.ProjectorChannel;
    v["ProjectorState"] = s.ProjectorState;
    v["projector2State"] = s.Projector1State;
    v["pcState"] = s.PcState;
    v["micState"] = s.MicState;
    v["micAudVol"] = s.MicAudVol;
    v["mainAudVol"] = s.MainAudVol;
    v["mainAudMute"] = s.MainAudMute;
    v["broadcastState"] = s.BroadcastState;
    // While no broadcast runs, the cached task details are left out rather than sent as stale
    // text.
    if (s.BroadcastState != 0) {
        v["broadcastTaskType"] = s.BroadcastTaskType;
        v["broadcastTaskName"] = s.BroadcastTaskName;
        v["broadcastFileName"] = s.BroadcastFileName;
    }
    v["broadcastVol"] = s.BroadcastVol;
    v["qrcodeUrl"] = s.QrcodeUrl;
    v["recordState"] = {{"state", s.RecordState.State}, {"ext_cmd", s.RecordState.ExtCmd}};
    v["temperature"] = s.Temperature;
    v["humidity"] = s.Humidity;
    v["noise"] = s.Noise;
    v["pm2dot5"] = s.Pm2dot5;
    v["light"] = s.Light;
    v["co2"] = s.Co2;
    v["tvoc"] = s.Tvoc;
    v["ch2o"] = s.Ch2o;
    // Null until the first device report; after that the list has the 30 slots Merge creates.
    if (s.RfDevState.empty()) {
        v["rfDevState"] = nullptr;
    } else {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& r : s.RfDevState) {
            nlohmann::ordered_json e;
            e["id"] = r.ID;
            e["mode"] = r.Mode;
            e["disLocal"] = r.DisLocal;
            e["online"] = r.Online;
            list.push_back(e);
        }
        v["rfDevState"] = list;
    }
    return v;
}

}  // namespace controller
