/*
 * Turns the "ACModeConfig" JSON into the name tables of a tRfDevCfg. LoadRfModelNameCfgJson reads
 * and parses the side file, ParseSrvDevRfModeCfgJson picks out the lists, and ParseRfNameListJson
 * fills four name fields from each. The structure is changed in place as reading proceeds, so an
 * error part-way leaves the names copied up to then.
 */
#include "app/cnt_ctrl_app/store/srv_rf_cfg_json.h"

#include <cstdio>
#include <string>

#include "app/cnt_ctrl_app/store/json_fields.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "lib/sys_services/sys_services.h"

namespace {

const char* const RF_AIR_MODEL_JSON_FILE = "/opt/smp86xx/config/rfAirModelJsonCfg";
constexpr size_t RF_AIR_MODEL_JSON_MAX = 2047;
constexpr size_t NAME_TEXT_MAX = 31;

}  // namespace

int ParseRfNameListJson(json_object* arr, char* const names[4], const RfNameListErrors& err)
{
    // json_object_array_length needs an array, so the type is tested first; a null arr fails here
    // too.
    if (!json_object_is_type(arr, json_type_array)) return -1;
    size_t n = json_object_array_length(arr);
    for (size_t i = 0; i < n; ++i) {
        json_object* item = json_object_array_get_idx(arr, i);
        int32_t id = 0;
        if (!json_int_member(item, "id", &id)) {
            PrintErrorLine("%s\n", err.id);
            return -1;
        }
        const char* name = json_text_member(item, "name");
        if (name == nullptr) {
            PrintErrorLine("%s\n", err.name);
            return -1;
        }
        // Id 1 lands in names[0] and id 4 in names[3]. With a repeated id the later element wins,
        // and a field whose id does not occur keeps its former text.
        if (id >= 1 && id <= 4) json_copy_text(names[id - 1], 32, name, NAME_TEXT_MAX);
    }
    return 0;
}

int ParseSrvDevRfModeCfgJson(json_object* root, tRfDevCfg* cfgP)
{
    if (root == nullptr || cfgP == nullptr) return -1;
    json_object* items = json_array_member(root, "items");
    // The mode list is required, while "brightness" and "channels" below may be absent.
    if (items == nullptr) {
        PrintErrorLine("get rf mode config obj error\n");
        return -1;
    }
    tRfAirModelCfg& mode = cfgP->modeCfg;
    // Reset before the names are read, so it is 0 even when the list then turns out to be
    // incomplete.
    mode.syncVal = 0;
    char* const modeNames[4] = {mode.airModelName1, mode.airModelName2, mode.airModelName3, mode.airModelName4};
    if (ParseRfNameListJson(items, modeNames, {"get rf mode id obj error", "get rf mode name obj error"}) != 0)
        return -1;

    tRfBrightnessCfg& bright = cfgP->brightnessCfg;
    // The flag follows the presence of the array. It is set before the names are read and so stays
    // 1 when an element makes the call fail.
    bright.recvFlag = 0;
    if (json_object* arr = json_array_member(root, "brightness")) {
        bright.recvFlag = 1;
        char* const names[4] = {bright.brightnessName1, bright.brightnessName2, bright.brightnessName3,
                                bright.brightnessName4};
        if (ParseRfNameListJson(arr, names, {"get rf brightness id obj error", "get rf brightness name obj error"}) !=
            0) {
            return -1;
        }
    }

    tRfChannelCfg& chan = cfgP->channelCfg;
    // Works as for brightness; a failure in this list leaves the mode and brightness names already
    // updated.
    chan.recvFlag = 0;
    if (json_object* arr = json_array_member(root, "channels")) {
        chan.recvFlag = 1;
        char* const names[4] = {chan.channelName1, chan.channelName2, chan.channelName3, chan.channelName4};
        if (ParseRfNameListJson(arr, names, {"get rf channels id obj error", "get rf channels name obj error"}) != 0) {
            return -1;
        }
    }
    return 0;
}

int LoadRfModelNameCfgJson(tRfDevCfg* cfgP)
{
    if (cfgP == nullptr) return -1;
    std::string text = load_cfg_from_file(RF_AIR_MODEL_JSON_FILE);
    if (text == "null") return -1;
    // A cut inside the object leaves it unclosed, so the parse below fails and the call returns
    // -1.
    if (text.size() > RF_AIR_MODEL_JSON_MAX) text.resize(RF_AIR_MODEL_JSON_MAX);
    json_object* root = json_tokener_parse(text.c_str());
    if (root == nullptr) {
        PrintErrorLine("can't get parsed json object in function:%s\n", "LoadRfModelNameCfgJson");
        return -1;
    }
    // The result is held in rc so that the tree is released on failure as well as on success.
    int rc = ParseSrvDevRfModeCfgJson(root, cfgP);
    if (rc != 0) PrintErrorLine("ParseSrvDevRfModeCfgJson in function:%s\n", "LoadRfModelNameCfgJson");
    json_object_put(root);
    return rc;
}
