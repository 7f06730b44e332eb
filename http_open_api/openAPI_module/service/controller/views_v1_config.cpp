/*
 * Builds the V1 configuration view from a copy of the cached configuration records. V1ConfigView
 * works out which members are wanted, looks up the general "config" object and its advanced
 * settings once, and passes them to one builder per member. The builders read through small
 * accessors that turn an absent key into 0, false, empty text or an empty list; a key that is
 * present with an unfitting type makes the JSON library throw instead. Device type "vtxx" or
 * "px41" changes what some members contain.
 */
#include "http_open_api/openAPI_module/service/controller/views_v1.h"

#include <optional>

namespace controller {

namespace {

using Json = nlohmann::ordered_json;
using nlohmann::json;

// Display names by display type; input names by input type ("vtxx" only).
const char* const kDisplayNames[] = {"投影机画面",   "投影机1画面", "投影机2画面", "一体机画面",
                                     "一体机1画面",  "一体机2画面", "显示器画面",  "电子白板画面",
                                     "纳米白板画面", "录播画面",    "电视画面"};
// The position in either table is the type number, so entries must not be moved: input type 4 is
// "HDMI".
const char* const kInputNames[] = {"电脑", "笔记本", "展台", "无线投屏", "HDMI", "VGA", "录播", "未用", "大屏电脑"};

// The table length N comes from the argument, so a longer table needs no change here. An absent,
// negative or too large type gives nullptr, which callers take as "leave this entry out"; with 11
// display names, type 11 is the first to do so.
template <size_t N>
const char* name_of(const char* const (&table)[N], const json* type)
{
    if (!type) return nullptr;
    int32_t t = type->get<int32_t>();
    return t >= 0 && static_cast<size_t>(t) < N ? table[t] : nullptr;
}

// The member of a decoded record, or nullptr when absent.
const json* member(const json& obj, const char* key)
{
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// The result refers either into obj or to a shared empty array, so callers can loop without a
// check. It must not outlive obj.
const json& list_of(const json& obj, const char* key)
{
    static const json empty = json::array();
    const json* l = member(obj, key);
    return l ? *l : empty;
}

int32_t int_of(const json& obj, const char* key)
{
    const json* v = member(obj, key);
    return v ? v->get<int32_t>() : 0;
}

std::string text_of(const json& obj, const char* key)
{
    const json* v = member(obj, key);
    return v ? v->get<std::string>() : std::string();
}

bool bool_of(const json& obj, const char* key)
{
    const json* v = member(obj, key);
    return v && v->get<bool>();
}

// Name, location and serverIp are left out when absent, but startType lists all six flags, with
// false for an absent one.
Json system_member(const DevConfig& c)
{
    Json m = Json::object();
    if (const json* v = member(c.sysConfig, "name")) m["name"] = v->get<std::string>();
    if (const json* v = member(c.sysConfig, "location")) m["location"] = v->get<std::string>();
    if (const json* v = member(c.serverInfoConfig, "ip")) m["serverIp"] = v->get<std::string>();
    // ordered_json stores its members in a vector, so adding another member to m can invalidate
    // st. It must be finished with before picInfo is added.
    Json& st = m["startType"];
    for (const char* k : {"panel", "insertCard", "swipeCard", "scanCode", "revScanCode", "faceIdentify"})
        st[k] = bool_of(c.deviceStartTypeConfig, k);
    Json pics = Json::array();
    for (const auto& p : list_of(c.picUpgrade, "picInfo")) {
        // Reading a missing key with [] on a const object is undefined in the JSON library, hence
        // the test of all three keys first. An incomplete picture is skipped.
        if (member(p, "type") && member(p, "url") && member(p, "syncVal"))
            pics.push_back({{"type", p["type"].get<int32_t>()},
                            {"url", p["url"].get<std::string>()},
                            {"syncVal", p["syncVal"].get<int32_t>()}});
    }
    m["picInfo"] = pics;
    return m;
}

// An empty name doubles as the "disabled" mark: the entry is still listed, with enable false.
Json tech(int32_t id, int32_t type, const std::string& name)
{
    return Json{{"id", id}, {"type", type}, {"enable", !name.empty()}, {"name", name}};
}

// Uses the same id and type pairs as techDevices in V1StatusView, so that the two views can be
// matched: type 1 with id 0 is "projector", with id 1 "projector2".
Json tech_devices_member(const json& cfg, const json* adv)
{
    // Json::array is spelled out because a single element in plain braces may be taken as a copy
    // of that element instead of a list.
    Json list = Json::array({tech(0, 0, "Pc")});
    if (const json* p = member(cfg, "projector")) list.push_back(tech(0, 1, text_of(*p, "name")));
    // An absent output type reads as 0 and so counts as a screen; any other value lists the entry
    // as disabled.
    if (adv) list.push_back(tech(0, 2, int_of(*adv, "videoOutPut1Type") == 0 ? "screen" : ""));
    if (const json* p = member(cfg, "projector2")) list.push_back(tech(1, 1, text_of(*p, "name")));
    return list;
}

// Id 0 and an empty name count as not set and are left out.
Json id_name(int32_t id, const std::string& name)
{
    Json e = Json::object();
    if (id != 0) e["id"] = id;
    if (!name.empty()) e["name"] = name;
    return e;
}

// Outputs 1 and 2 carry the numbers used by the signals in V1StatusView. Output names come from
// the advanced settings and input names from the channel name lists, with a fallback for "vtxx"
// when those lists are empty.
Json video_matrix_member(const DevConfig& c, const json* adv)
{
    const json& projector = list_of(c.channNameConfig, "projector");
    const json& preview = list_of(c.channNameConfig, "preview");
    bool vtxx = c.baseInfo.DevType == "vtxx";
    auto input_ids = [vtxx](const json& entries) {
        Json ids = Json::array();
        for (const auto& e : entries)
            if (member(e, "id") && member(e, "name")) ids.push_back(e["id"].get<int32_t>());
        // Applies only to a list with no entries at all. The ids 1 to 3 are the ones the fallback
        // below gives to the inputs.
        if (entries.empty() && vtxx) ids = {1, 2, 3};
        return ids;
    };
    Json outputs = Json::array();
    auto add_output = [&outputs, adv](int32_t id, const char* typeKey, const Json& inputs) {
        const char* name = adv ? name_of(kDisplayNames, member(*adv, typeKey)) : nullptr;
        // An output without advanced settings or with an unknown display type is not listed.
        if (!name) return;
        Json o = id_name(id, name);
        if (!inputs.empty()) o["inputs"] = inputs;
        outputs.push_back(o);
    };
    add_output(1, "mainDispInfoType", input_ids(projector));
    add_output(2, "secDispInfoType", input_ids(preview));

    Json inputs = Json::array();
    std::set<int32_t> seen;
    for (const auto& e : projector) {
        if (!member(e, "id") || !member(e, "name")) continue;
        inputs.push_back(id_name(e["id"].get<int32_t>(), e["name"].get<std::string>()));
        seen.insert(e["id"].get<int32_t>());
    }
    // Preview adds only ids not yet seen. With projector ids 1, 2 and preview ids 2, 3 the result
    // is 1, 2, 3, and input 2 keeps its projector name.
    for (const auto& e : preview) {
        if (!member(e, "id") || !member(e, "name") || seen.count(e["id"].get<int32_t>())) continue;
        inputs.push_back(id_name(e["id"].get<int32_t>(), e["name"].get<std::string>()));
        seen.insert(e["id"].get<int32_t>());
    }
    // An input whose type has no name is skipped, but the others keep their numbers: without
    // videoInput2Type, ids 1 and 3 remain.
    if (projector.empty() && preview.empty() && vtxx && adv) {
        const char* keys[] = {"videoInput1Type", "videoInput2Type", "videoInput3Type"};
        for (int i = 0; i < 3; i++)
            if (const char* name = name_of(kInputNames, member(*adv, keys[i]))) inputs.push_back(id_name(i + 1, name));
    }
    Json m = Json::object();
    if (!outputs.empty()) m["outputs"] = outputs;
    if (!inputs.empty()) m["inputs"] = inputs;
    return m;
}

// Both outputs are listed as enabled whatever the settings say. The "third" key appears only when
// it is true, so its absence means false.
Json audio_member(const json& third)
{
    auto out = [](int32_t type, const char* name, bool isThird) {
        Json o = {{"type", type}, {"name", name}, {"enable", true}};
        if (isThird) o["third"] = true;
        return o;
    };
    return Json{
        {"outputs",
         {out(0, "MainAudio", int_of(third, "mainEnable") != 0), out(1, "MicAudio", int_of(third, "micEnable") != 0)}}};
}

Json recorder_member(const json& cfg)
{
    const json* rec = member(cfg, "recoderCfg");
    // The choice between an object in the record and a new one yields a temporary, a copy of *rec
    // when present. The reference r keeps it alive until the function returns.
    const json& r = rec ? *rec : json::object();
    return Json{{"name", text_of(r, "rec_type")},
                {"enable", int_of(r, "recenflag") != 0},
                {"rtsp_url", text_of(r, "rtsp_url")}};
}

// Lists the complete device entries, then one mode table per device type in use, in the order the
// types first occur. Device types 1, 0, 1, 5 give tables for 1 and 0.
Json rf_devices_member(const DevConfig& c)
{
    Json devices = Json::array();
    std::vector<int32_t> types;
    for (const auto& d : list_of(c.rfTypeConfig, "device")) {
        if (!member(d, "id") || !member(d, "type") || !member(d, "name")) continue;
        devices.push_back({{"id", d["id"].get<int32_t>()},
                           {"type", d["type"].get<int32_t>()},
                           {"name", d["name"].get<std::string>()}});
        types.push_back(d["type"].get<int32_t>());
    }
    auto mode = [](int32_t id, const char* name) { return Json{{"id", id}, {"name", name}}; };
    Json modes = Json::array();
    std::set<int32_t> met;
    for (int32_t type : types) {
        // insert reports false for a type already met, which drops repeats. Types outside 0 to 2
        // have no table.
        if (type < 0 || type > 2 || !met.insert(type).second) continue;
        Json table;
        if (type == 0) {
            // "off" comes first even when no modes are configured; the configured items follow in
            // their own order.
            table = Json::array({mode(0, "off")});
            for (const auto& item : list_of(c.acModeConfig, "items")) {
                Json e = Json::object();
                if (const json* v = member(item, "id")) e["id"] = v->get<int32_t>();
                if (const json* v = member(item, "name")) e["name"] = v->get<std::string>();
                table.push_back(e);
            }
        } else if (type == 1) {
            table = {mode(0, "off"), mode(1, "on")};
        } else {
            table = {mode(0, "close"), mode(1, "open"), mode(2, "stop")};
        }
        modes.push_back({{"type", type}, {"modes", table}});
    }
    Json m = Json::object();
    if (!devices.empty()) m["devices"] = devices;
    if (!modes.empty()) m["modes"] = modes;
    return m;
}

// Types "vtxx" and "px41" leave the member out without advanced settings;
// any other type gets an empty object.
std::optional<Json> sys_adv_cfg_member(const json& cfg, const json* adv, const std::string& devType)
{
    Json m = Json::object();
    if (!adv) {
        if (devType == "vtxx" || devType == "px41") return std::nullopt;
        return m;
    }
    if (devType == "vtxx") {
        m["operationsContact"] = text_of(*adv, "phone");
        for (const char* k : {"pwrOffLockTime", "pwrOnLockTime", "panelBeepEn", "devUsingTime", "devUsingDelayTime",
                              "enablePowerOffVoiceReminder", "enableUserFeedback", "forceBrdVolAdj", "videoOutPut1Type",
                              "videoOutPut2Type"})
            m[k] = int_of(*adv, k);
        // The source key ends in an extra F, so it cannot join the loop above, which uses one name
        // for both sides.
        m["rfDisAfterPwrOff"] = int_of(*adv, "rfDisAfterPwrOffF");
    } else if (devType == "px41") {
        // For "px41" the feature settings come from advanceFeature, beside sysAdvCfg, and are left
        // out together when it is absent. The output types still come from sysAdvCfg.
        if (const json* f = member(cfg, "advanceFeature")) {
            m["operationsContact"] = text_of(*f, "operationsContact");
            m["pushStreamBitrate"] = int_of(*f, "pushStreamBitrate");
            for (const char* k : {"devUsingTime", "devUsingDelayTime", "enablePowerOffVoiceReminder",
                                  "enableUserFeedback", "forceBrdVolAdj"})
                m[k] = int_of(*f, k);
        }
        m["videoOutPut1Type"] = int_of(*adv, "videoOutPut1Type");
        m["videoOutPut2Type"] = int_of(*adv, "videoOutPut2Type");
    }
    return m;
}

}  // namespace

// The tests below fix the order of the output, so a new key belongs at the same place here and in
// kV1ConfigKeys.
Json V1ConfigView(const DevConfig& c, const std::vector<std::string>& keys)
{
    std::set<std::string> want = FilledKeys(kV1ConfigKeys, keys);
    const json* cfgp = member(c.sysConfig, "config");
    // As in recorder_member, cfg is bound to a temporary that lives until the return. The pointer
    // adv leads into that temporary, so neither may be kept beyond this call.
    const json& cfg = cfgp ? *cfgp : json::object();
    const json* adv = member(cfg, "sysAdvCfg");
    Json v = Json::object();
    if (want.count("system")) v["system"] = system_member(c);
    if (want.count("techDevices")) v["techDevices"] = tech_devices_member(cfg, adv);
    if (want.count("videoMatrix")) v["videoMatrix"] = video_matrix_member(c, adv);
    if (want.count("audio")) v["audio"] = audio_member(c.thirdAudConfig);
    if (want.count("recorder")) v["recorder"] = recorder_member(cfg);
    if (want.count("rfDevices")) v["rfDevices"] = rf_devices_member(c);
    if (want.count("sysAdvCfg")) {
        if (auto m = sys_adv_cfg_member(cfg, adv, c.baseInfo.DevType)) v["sysAdvCfg"] = *m;
    }
    return v;
}

}  // namespace controller
