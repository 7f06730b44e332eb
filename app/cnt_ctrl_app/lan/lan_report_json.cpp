// Air-mode names and external recorder settings as the JSON of command 79,
// and the RF name map.
#include "app/cnt_ctrl_app/lan/lan_report_json.h"

#include <json-c/json.h>

#include <cstring>

#include "lib/records/cmd_slot.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Sixteen name bytes followed by four type bytes make one map entry.
constexpr size_t kRfMapEntry = 20;
constexpr size_t kRfMapName = 16;
constexpr size_t kNameField = 32;

// Stops at cap, so a name that fills its whole field without a terminating zero is still read
// within bounds.
json_object* text_of(const char* p, size_t cap)
{
    return json_object_new_string_len(p, static_cast<int>(strnlen(p, cap)));
}

// Prints obj into cfgDataP under the common convention; frees obj.
int emit(json_object* obj, char* cfgDataP, uint16_t* dataLenP)
{
    if (obj == nullptr) return -1;
    int rc = -1;
    const char* text = json_object_to_json_string(obj);
    const size_t len = text != nullptr ? strlen(text) : 0;
    // The strict comparison leaves room for the length plus one: a 99-character text needs
    // *dataLenP of at least 100, which is also the value stored afterwards. It also keeps the
    // 16-bit cast below from overflowing.
    if (text != nullptr && cfgDataP != nullptr && dataLenP != nullptr && len < *dataLenP) {
        memcpy(cfgDataP, text, len);
        *dataLenP = static_cast<uint16_t>(len + 1);
        rc = 0;
    }
    // The text belongs to obj and dies with it, so the release has to come after the copy. It
    // happens on failure too, so callers must not touch obj after emit.
    json_object_put(obj);
    return rc;
}

}  // namespace

// Builds an outer object with the type and sync value and an inner one with the four names, then
// hands the outer one to emit, which frees both.
int GenCommCfgForAirModelCfg(tRfAirModelCfg rfAirModelCfg, char* cfgDataP, uint16_t* dataLenP)
{
    json_object* root = json_object_new_object();
    json_object* cfg = json_object_new_object();
    if (root == nullptr || cfg == nullptr) {
        // json_object_put accepts null, so whichever of the two objects was created is released
        // without a separate test.
        json_object_put(root);
        json_object_put(cfg);
        return -1;
    }
    json_object_object_add(root, "configType", json_object_new_string("Airmodel"));
    json_object_object_add(root, "syncval", json_object_new_int(rfAirModelCfg.syncVal));
    json_object_object_add(cfg, "air_model1", text_of(rfAirModelCfg.airModelName1, kNameField));
    json_object_object_add(cfg, "air_model2", text_of(rfAirModelCfg.airModelName2, kNameField));
    json_object_object_add(cfg, "air_model3", text_of(rfAirModelCfg.airModelName3, kNameField));
    json_object_object_add(cfg, "air_model4", text_of(rfAirModelCfg.airModelName4, kNameField));
    // From here root owns cfg; releasing root releases both, and cfg must not be put separately.
    json_object_object_add(root, "config", cfg);
    return emit(root, cfgDataP, dataLenP);
}

// Works like GenCommCfgForAirModelCfg, but converts the recorder type to UTF-8 and the six command
// slots to text first. A slot that cannot be converted abandons the whole report, and the
// converter's own code is passed on.
int GenCommCfgForThirdRecCfg(cnt_rec_dev_cfg thirdRecCfg, char* cfgDataP, uint16_t* dataLenP)
{
    json_object* root = json_object_new_object();
    json_object* cfg = json_object_new_object();
    if (root == nullptr || cfg == nullptr) {
        json_object_put(root);
        json_object_put(cfg);
        return -1;
    }
    json_object_object_add(root, "configType", json_object_new_string("RecorderCfg"));
    json_object_object_add(root, "syncval", json_object_new_int64(thirdRecCfg.syncVal));
    char type[128] = {0};
    gb2utf(thirdRecCfg.rec_type, strnlen(thirdRecCfg.rec_type, sizeof thirdRecCfg.rec_type), type, kNameField);
    json_object_object_add(cfg, "rec_type", text_of(type, kNameField));
    const struct {
        const char* key;
        const uint8_t* slot;
    } cmds[] = {{"cmd_open", thirdRecCfg.cmd_open},   {"cmd_close", thirdRecCfg.cmd_close},
                {"cmd_start", thirdRecCfg.cmd_start}, {"cmd_stop", thirdRecCfg.cmd_stop},
                {"cmd_pause", thirdRecCfg.cmd_pause}, {"cmd_resume", thirdRecCfg.cmd_resume}};
    for (const auto& c : cmds) {
        // Two characters for each slot byte and a terminating zero. Declared inside the loop so
        // that each command starts from an empty text.
        char text[2 * REC_CMD_SLOT_32 + 1] = {0};
        int rc = covert_rec_cmd_to_string(c.slot, text, REC_CMD_SLOT_32);
        if (rc != 0) {
            // cfg has not been attached to root yet, so each needs its own release.
            json_object_put(cfg);
            json_object_put(root);
            return rc;
        }
        json_object_object_add(cfg, c.key, json_object_new_string(text));
    }
    json_object_object_add(cfg, "recenflag", json_object_new_int(thirdRecCfg.recEnFlag));
    json_object_object_add(cfg, "check_bit", json_object_new_int(thirdRecCfg.check_bit));
    json_object_object_add(cfg, "stop_bit", json_object_new_int(thirdRecCfg.stop_bit));
    json_object_object_add(cfg, "data_bit", json_object_new_int(thirdRecCfg.data_bit));
    json_object_object_add(cfg, "baud_rate", json_object_new_int(thirdRecCfg.baud_rate));
    json_object_object_add(cfg, "pwrlinkage", json_object_new_int(thirdRecCfg.pwrLinkage));
    json_object_object_add(root, "config", cfg);
    return emit(root, cfgDataP, dataLenP);
}

void RetSrvGetDevNameMapping(uint8_t* dataP)
{
    if (dataP == nullptr) return;
    for (uint8_t id = 0; id < CNT_RF_DEV_MAX; ++id) {
        // Entries sit at fixed places by id, with or without a name: id 2 starts at byte 40. dataP
        // must hold CNT_RF_DEV_MAX entries.
        uint8_t* e = dataP + id * kRfMapEntry;
        tRfDevName entry{};
        {
            auto g = sys_state_get_rf_dev_name(id);
            // The entry is copied and g is gone at the end of this block, so the conversion below
            // does not work on the shared record.
            if (g) entry = *g;
        }
        // Only the name depends on this test; the device type is written for every id, so an
        // unnamed entry still gets its last four bytes.
        if (entry.nameLen != 0) {
            char name[kRfMapName] = {0};
            // The stored length is not relied on beyond the size of the array it describes.
            const size_t inLen = entry.nameLen < sizeof entry.name ? entry.nameLen : sizeof entry.name;
            gb2utf(entry.name, inLen, name, sizeof name);
            // All 16 bytes go out, so the zeros after a short name overwrite whatever dataP held
            // there.
            memcpy(e, name, kRfMapName);
        }
        // Highest byte first whatever the host order: 0x01020304 is written as 01 02 03 04.
        e[16] = static_cast<uint8_t>(entry.devType >> 24);
        e[17] = static_cast<uint8_t>(entry.devType >> 16);
        e[18] = static_cast<uint8_t>(entry.devType >> 8);
        e[19] = static_cast<uint8_t>(entry.devType);
    }
}
