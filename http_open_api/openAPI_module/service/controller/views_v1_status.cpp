/*
 * Holds the key lists of both V1 views, the key selection they share, and the status view itself.
 * V1StatusView resolves the requested keys with FilledKeys and then writes each wanted member from
 * a status copy, leaving out members whose data has not been reported yet. ViewTexts turns a
 * finished view into one text per key, so that two views can be compared member by member.
 */
#include "http_open_api/openAPI_module/service/controller/views_v1.h"

namespace controller {

// A key listed here has an effect only if its view also tests for it; the order must follow the
// order of those tests.
const std::vector<std::string> kV1StatusKeys = {"system",   "techDevices", "videoMatrix", "audio",    "broadcast",
                                                "recorder", "envParams",   "troubles",    "rfDevices"};
const std::vector<std::string> kV1ConfigKeys = {"system",   "techDevices", "videoMatrix", "audio",
                                                "recorder", "rfDevices",   "sysAdvCfg"};

namespace {

using Json = nlohmann::ordered_json;

Json tech(int32_t id, int32_t type, int32_t state)
{
    return Json{{"id", id}, {"type", type}, {"state", state}};
}

}  // namespace

// "all" wins wherever it stands in the list, even after unknown keys. Without it, {"audio", "x"}
// gives {"audio"}, and an empty list gives an empty set and thus an empty view.
std::set<std::string> FilledKeys(const std::vector<std::string>& all, const std::vector<std::string>& keys)
{
    std::set<std::string> filled;
    for (const auto& k : keys) {
        if (k == "all") return std::set<std::string>(all.begin(), all.end());
        for (const auto& a : all)
            if (a == k) filled.insert(k);
    }
    return filled;
}

Json V1StatusView(const systemStatus& s, const std::vector<std::string>& keys)
{
    std::set<std::string> want = FilledKeys(kV1StatusKeys, keys);
    Json v = Json::object();
    if (want.count("system")) {
        Json& m = v["system"];
        m["state"] = s.SystemState;
        if (!s.ServerIp.empty()) m["serverIp"] = s.ServerIp;
        m["online"] = s.Online;
        if (!s.QrcodeUrl.empty()) m["qrCodeUrl"] = s.QrcodeUrl;
        m["coursePatrolState"] = s.CoursePatrolState;
        m["micAlarmState"] = s.MicAlarmState;
    }
    if (want.count("techDevices")) {
        Json list = {tech(0, 0, s.PcState), tech(0, 1, s.ProjectorState), tech(1, 1, s.Projector1State)};
        // Screens follow the three fixed devices as type 2, with their reported ids.
        for (const auto& sc : s.ScreenState) list.push_back(tech(sc.ID, 2, sc.State));
        v["techDevices"] = list;
    }
    if (want.count("videoMatrix")) {
        v["videoMatrix"]["signals"] = {Json{{"input", s.ProjectorChannel}, {"output", 1}},
                                       Json{{"input", s.PreviewChannel}, {"output", 2}}};
    }
    if (want.count("audio")) {
        // The two mute flags have opposite sources: the main output is muted when MainAudMute is
        // above 0, the microphone when MicState is below 1.
        v["audio"]["outputs"] = {Json{{"type", 0}, {"volume", s.MainAudVol}, {"mute", s.MainAudMute > 0}},
                                 Json{{"type", 1}, {"volume", s.MicAudVol}, {"mute", s.MicState < 1}}};
    }
    if (want.count("broadcast")) {
        // With no broadcast running, the type is 0 and the names are empty, which hides cached
        // details of the last task. LegacyView omits these keys instead.
        bool on = s.BroadcastState != 0;
        Json& m = v["broadcast"];
        m["state"] = s.BroadcastState;
        m["volume"] = s.BroadcastVol;
        m["type"] = on ? s.BroadcastTaskType : 0;
        m["force"] = false;
        m["taskName"] = on ? s.BroadcastTaskName : "";
        m["fileName"] = on ? s.BroadcastFileName : "";
    }
    if (want.count("recorder")) v["recorder"] = {{"state", s.RecordState.State}, {"ext_cmd", s.RecordState.ExtCmd}};
    if (want.count("envParams")) {
        v["envParams"] = {{"temperature", s.Temperature},
                          {"humidity", s.Humidity},
                          {"noise", s.Noise},
                          {"pm2dot5", s.Pm2dot5},
                          {"light", s.Light},
                          {"co2", s.Co2},
                          {"tvoc", s.Tvoc},
                          {"ch2o", s.Ch2o},
                          {"pm10", 0}};
    }
    const TroublesState& t = s.Trouble;
    // Testing System is enough for all six dereferences, because Merge sets the six together.
    // Before the first troubleReport the member is left out.
    if (want.count("troubles") && t.System) {
        v["troubles"] = {{"system", *t.System},       {"pc", *t.Pc},
                         {"audio", *t.Audio},         {"projector", *t.Projector},
                         {"bigScreen", *t.BigScreen}, {"lectureTable", *t.LectureTable}};
    }
    if (want.count("rfDevices") && !s.RfDevState.empty()) {
        Json list = Json::array();
        for (const auto& r : s.RfDevState)
            list.push_back({{"id", r.ID}, {"mode", r.Mode}, {"disLocal", r.DisLocal}, {"online", r.Online}});
        v["rfDevices"] = list;
    }
    return v;
}

// Keys are looked up literally: "all" is not expanded here and would map to "null", so pass member
// names.
std::map<std::string, std::string> ViewTexts(const nlohmann::ordered_json& view, const std::vector<std::string>& keys)
{
    std::map<std::string, std::string> texts;
    for (const auto& k : keys) {
        auto it = view.find(k);
        texts[k] = it == view.end() ? "null" : it->dump();
    }
    return texts;
}

}  // namespace controller
