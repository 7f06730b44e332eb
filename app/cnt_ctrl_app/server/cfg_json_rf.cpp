/*
 * Reports and reads the names of RF devices, air-conditioner modes and projector and preview
 * channels. The report builders copy the settings out of their accessor first and then build a
 * root object that the caller has to release, or return null. The readers fill only the record
 * they are given and save nothing; a -1 can leave it partly changed. RF device entries are placed
 * by their id, channel names by their position in the array, and this difference matters when
 * lists are incomplete.
 */
#include "app/cnt_ctrl_app/server/cfg_json_rf.h"

#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/cfg_json_text.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/json_fields.h"
#include "lib/sys_services/sys_services.h"

namespace {

// One less than the 32 bytes that new_name_item allows when reporting, which leaves room for a
// terminator.
constexpr size_t NAME_TEXT_MAX = 31;
// The report starts at this id, so devices 0 and 1 are not listed, although ParseRfDevNameListJson
// accepts names for them.
constexpr uint8_t RF_REPORT_FIRST_ID = 2;

// {"id", "name"} with a name of at most 32 bytes.
json_object* new_name_item(int id, const char* name)
{
    json_object* item = json_object_new_object();
    if (item == nullptr) return nullptr;
    if (!json_add_int(item, "id", id) || !json_add_text(item, "name", name, 32)) {
        json_object_put(item);
        return nullptr;
    }
    return item;
}

// The stored names of a channel-name list; entries with an empty name are left out.
json_object* chann_name_list(const tDevNameConfig (&list)[5])
{
    json_object* arr = json_object_new_array();
    if (arr == nullptr) return nullptr;
    for (const tDevNameConfig& e : list) {
        // The list can therefore come out shorter than five, or empty, and a position in it does
        // not tell the slot; the id in each entry identifies the name.
        if (e.name[0] == '\0') continue;
        if (!json_append(arr, new_name_item(e.id, e.name))) {
            json_object_put(arr);
            return nullptr;
        }
    }
    return arr;
}

// Fills the slots in array order and stores the id beside the name without using it as an index.
// Entries after the fifth are ignored, and with fewer than five the remaining slots keep what they
// held, so the caller decides what those start with.
int read_chann_name_list(json_object* arr, tDevNameConfig (&list)[5])
{
    size_t n = json_object_array_length(arr);
    for (size_t i = 0; i < n && i < 5; ++i) {
        json_object* item = json_object_array_get_idx(arr, i);
        int32_t id = 0;
        if (!json_int_member(item, "id", &id)) {
            PrintErrorLine("get id obj error\n");
            return -1;
        }
        const char* name = json_text_member(item, "name");
        if (name == nullptr) {
            PrintErrorLine("get name obj error\n");
            return -1;
        }
        // Written only once both id and name were found, so a faulty entry leaves its own slot
        // alone.
        list[i].id = static_cast<uint8_t>(id);
        json_copy_text(list[i].name, sizeof list[i].name, name, NAME_TEXT_MAX);
    }
    return 0;
}

}  // namespace

json_object* GenRfCfgJson()
{
    json_object* root = json_new_kind("RfConfigReport");
    json_object* arr = nullptr;
    if (root == nullptr || !json_add(root, "device", arr = json_object_new_array())) {
        // Also reached with a null root, which json_object_put accepts and ignores.
        json_object_put(root);
        return nullptr;
    }
    for (uint8_t id = RF_REPORT_FIRST_ID; id < CNT_RF_DEV_MAX; ++id) {
        tRfDevName e;
        {
            // Each device is copied in a block of its own, so the accessor's result is let go
            // before the item is built. The list is thus gathered one device at a time and not as
            // one snapshot.
            auto g = sys_state_get_rf_dev_name(id);
            e = *g;
        }
        // Keeps a stored length larger than the name field from reading past its end.
        size_t len = e.nameLen < sizeof e.name ? e.nameLen : sizeof e.name;
        json_object* item = json_object_new_object();
        bool ok = item != nullptr && json_add_int(item, "id", id) && json_add_int(item, "type", e.devType) &&
                  json_add_gb_text(item, "name", e.name, len);
        // An unfinished item belongs to no array yet, so releasing the root would not free it.
        if (!ok) json_object_put(item);
        if (!ok || !json_append(arr, item)) {
            json_object_put(root);
            return nullptr;
        }
    }
    return root;
}

json_object* GenAirModelNameCfgJson()
{
    tRfAirModelCfg mode;
    {
        auto g = sys_cfg_get_air_model_name_cfg();
        // All four names are copied together, so the report shows them as they stood at one
        // moment.
        mode = *g;
    }
    json_object* root = json_new_kind("ACModeConfig");
    json_object* arr = nullptr;
    if (root == nullptr || !json_add(root, "items", arr = json_object_new_array())) {
        json_object_put(root);
        return nullptr;
    }
    // The order fixes the ids: airModelName1 is reported as id 1 and airModelName4 as id 4. Unlike
    // the channel lists, empty names are kept, so there are four entries.
    const char* names[4] = {mode.airModelName1, mode.airModelName2, mode.airModelName3, mode.airModelName4};
    for (int i = 0; i < 4; ++i) {
        if (!json_append(arr, new_name_item(i + 1, names[i]))) {
            json_object_put(root);
            return nullptr;
        }
    }
    return root;
}

json_object* GenChannNameCfgJson()
{
    tChannNameConfig cfg;
    {
        auto g = sys_state_get_chann_name_config();
        cfg = *g;
    }
    json_object* root = json_new_kind("ChannNameConfig");
    // The lists are built one after the other inside the condition, so the preview list is not
    // created until the projector list has been attached to the root.
    if (root == nullptr || !json_add(root, "projector", chann_name_list(cfg.projector)) ||
        !json_add(root, "preview", chann_name_list(cfg.preview))) {
        json_object_put(root);
        return nullptr;
    }
    return root;
}

// Uses the id as the index into devName, so the order of the entries is free and a repeated id
// simply overwrites the earlier one. A bad entry ends the read with the preceding ones already
// stored.
int ParseRfDevNameListJson(json_object* arr, tRfDevNameMap* map)
{
    if (!json_object_is_type(arr, json_type_array) || map == nullptr) return -1;
    // Marks every slot as having no type before reading, so a device missing from the list ends up
    // with RF_DEV_TYPE_MAX and not its previous type. Its name bytes and length are not touched.
    for (tRfDevName& e : map->devName) e.devType = RF_DEV_TYPE_MAX;
    size_t n = json_object_array_length(arr);
    for (size_t i = 0; i < n; ++i) {
        json_object* item = json_object_array_get_idx(arr, i);
        int32_t id = 0;
        if (!json_int_member(item, "id", &id)) {
            PrintErrorLine("get rf id obj error\n");
            return -1;
        }
        // This check must come before the indexing below; the sign is tested first because the
        // cast would turn -1 into a huge number.
        if (id < 0 || static_cast<uint32_t>(id) >= CNT_RF_DEV_MAX) return -1;
        int32_t type = 0;
        if (!json_int_member(item, "type", &type)) {
            PrintErrorLine("get rf type obj error\n");
            return -1;
        }
        const char* name = json_text_member(item, "name");
        if (name == nullptr) {
            PrintErrorLine("get rf mode name obj error\n");
            return -1;
        }
        tRfDevName& e = map->devName[id];
        e.devType = static_cast<uint32_t>(type);
        // The length is that of the converted text, not of the UTF-8 input, and GenRfCfgJson
        // relies on it to know how many bytes of the name to convert back.
        e.nameLen = static_cast<uint32_t>(UtfTextToGb(name, e.name, sizeof e.name, sizeof e.name - 1));
    }
    return 0;
}

// Takes the list from "items", while the report made by GenRfCfgJson carries its entries under
// "device".
int ParseSrvDevRfCfgJson(json_object* root, tRfDevCfg* cfgP)
{
    if (root == nullptr || cfgP == nullptr) return -1;
    json_object* items = json_array_member(root, "items");
    if (items == nullptr) {
        PrintErrorLine("get rf device config obj error\n");
        return -1;
    }
    return ParseRfDevNameListJson(items, &cfgP->RfDevNameMap);
}

// Both arrays are required, but either may be empty. The projector names are stored before
// "preview" is looked up, so a missing preview list returns -1 with the projector part already
// replaced.
int ParseSrvChannNameCfgJson(json_object* root, tChannNameConfig* cfgP)
{
    if (root == nullptr || cfgP == nullptr) return -1;
    json_object* projector = json_array_member(root, "projector");
    if (projector == nullptr) {
        PrintErrorLine("get projector config obj error\n");
        return -1;
    }
    if (read_chann_name_list(projector, cfgP->projector) != 0) return -1;
    json_object* preview = json_array_member(root, "preview");
    if (preview == nullptr) {
        PrintErrorLine("get preview config obj error\n");
        return -1;
    }
    return read_chann_name_list(preview, cfgP->preview);
}
