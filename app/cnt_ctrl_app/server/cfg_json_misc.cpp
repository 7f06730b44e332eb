/*
 * Translates between JSON configuration messages and the stored settings for power outlets,
 * sensors, card numbers, an API account and Huawei screens, and stores a device list as plain
 * text. The Gen functions work from a record, build a root object and pass it to the caller, who
 * must release it with json_object_put; a failed build gives null. The Parse functions for
 * outlets, sensors and screens fill the caller's record and can leave it half written when they
 * return -1, so it may be used only after a 0. Those for card data, the account and the iots list
 * write to storage themselves.
 */
#include "app/cnt_ctrl_app/server/cfg_json_misc.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"
#include "app/cnt_ctrl_app/store/json_fields.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "lib/records/record_file.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr size_t IOT_TEXT_MAX = 4095;
// Both the builder and the reader clamp to this count before indexing envparaCfg, so it must not
// exceed the size of that array.
constexpr size_t ENV_SENSOR_MAX = 8;
// Plays the same part for otherCfg: it bounds the index in both directions and must not exceed the
// array in the record.
constexpr size_t HUAWEI_SCREEN_MAX = 2;
constexpr int32_t ENV_ADDR_MAX = 0x7F;
// The accepted baudRate values are small codes from 2 to 11 inclusive, not line speeds; a value
// such as 9600 does not belong here.
constexpr uint8_t ENV_BAUD_MIN = 2;
constexpr uint8_t ENV_BAUD_MAX = 11;

// Missing key: print its line and fail.
bool need_int(json_object* obj, const char* key, int32_t* v, const char* err)
{
    // A caller that passes a null err gets the failure without a printed line.
    if (json_int_member(obj, key, v)) return true;
    if (err != nullptr) PrintErrorLine("%s\n", err);
    return false;
}

// A text for a fixed field of size bytes, at most maxLen of them (size - 1
// keeps it terminated); a longer text is refused.
bool need_field_text(json_object* obj, const char* key, char* field, size_t size, size_t maxLen, const char* err)
{
    const char* text = json_text_member(obj, key);
    if (text == nullptr) {
        PrintErrorLine("%s\n", err);
        return false;
    }
    if (strlen(text) > maxLen) {
        PrintErrorLine("%s is longer than %zu bytes\n", key, maxLen);
        return false;
    }
    // The length was checked above, so the copy never has to shorten the text.
    json_copy_text(field, size, text, maxLen);
    return true;
}

// A card number: an integer or a text of decimal digits, 0 to 4294967295.
bool card_number(json_object* v, uint32_t* out)
{
    // A null array element has neither the integer nor the string type, so it falls through both
    // tests and is refused.
    if (json_object_is_type(v, json_type_int)) {
        int64_t n = json_object_get_int64(v);
        // The value is read as 64 bits so that the range test sees it whole: 4294967296 is refused
        // here, where a plain cast to 32 bits would have turned it into 0.
        if (n < 0 || n > static_cast<int64_t>(UINT32_MAX)) return false;
        *out = static_cast<uint32_t>(n);
        return true;
    }
    if (!json_object_is_type(v, json_type_string)) return false;
    const char* s = json_object_get_string(v);
    size_t len = strlen(s);
    // Ten digits are enough for 4294967295, and the cap also keeps n far from overflowing 64 bits.
    // Leading zeros count: "0000000012" gives 12, but the same number written with eleven digits
    // is refused.
    if (len == 0 || len > 10) return false;
    uint64_t n = 0;
    for (size_t i = 0; i < len; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        n = n * 10 + static_cast<uint64_t>(s[i] - '0');
    }
    // Ten digits can still be too large, for example 9999999999, so the range needs its own test
    // after the loop.
    if (n > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(n);
    return true;
}

// Appends v with the lowest byte first whatever the byte order of the machine: 0x12345678 becomes
// 78 56 34 12. The card file depends on this order.
void put_le32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::string dotted(uint32_t ip)
{
    char text[INET_ADDRSTRLEN];
    snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return text;
}

// The hook is optional; when none is installed the flag is only printed.
void set_third_rf_dev_enable(uint8_t able)
{
    if (store_hooks().setThirdRfDevCfgEnable != nullptr) store_hooks().setThirdRfDevCfgEnable(able);
    printf("gThirdRfDevEnable: %d\r\n", able);
}

}  // namespace

// ---- PowerInterfaceConfig --------------------------------------------------------------
json_object* GenPowerInterfaceCfgJson()
{
    cnt_power_interface_cfg cfg;
    {
        // The inner block ends the life of g as soon as the record is copied, so the JSON is built
        // from a private copy and the accessor's result is not held during the allocations.
        auto g = sys_cfg_get_power_interface_cfg();
        cfg = *g;
    }
    json_object* root = json_new_kind("PowerInterfaceConfig");
    if (root == nullptr) return nullptr;
    if (!json_add_int(root, "extendPowerInterface", cfg.extendPowerInterface) ||
        !json_add_int(root, "screenPowerInterface", cfg.screenPowerInterface) ||
        !json_add_int(root, "mainPowerInterface", cfg.mainPowerInterface)) {
        // Releasing the root also releases the members already attached to it, so one put cleans
        // up a half-built message.
        json_object_put(root);
        return nullptr;
    }
    return root;
}

// Accepts for each outlet either its own value or the shield value, and at most one shield over
// all three. Fields are stored as the loop goes, so a -1 can come after one or more of them have
// changed.
int ParseSrvDevPowerInterfaceCfgJson(json_object* root, cnt_power_interface_cfg* cfgP)
{
    if (root == nullptr || cfgP == nullptr) return -1;
    struct Outlet {
        const char* key;
        const char* err;
        uint8_t own;  // the outlet's own value; the other accepted one is the shield
        // A pointer to member lets one loop store into three different fields; a new outlet needs
        // only a new row in the table.
        uint8_t cnt_power_interface_cfg::*field;
    };
    static const Outlet outlets[] = {
        {"extendPowerInterface", "get extendPowerInterface obj error", ePOWER_INTERFACE_EXTEND_POWER,
         &cnt_power_interface_cfg::extendPowerInterface},
        {"screenPowerInterface", "get screenPowerInterface obj error", ePOWER_INTERFACE_SCREEN,
         &cnt_power_interface_cfg::screenPowerInterface},
        {"mainPowerInterface", "get mainPowerInterface obj error", ePOWER_INTERFACE_MAIN_PROJ_POWER,
         &cnt_power_interface_cfg::mainPowerInterface},
    };
    int shields = 0;
    for (const Outlet& o : outlets) {
        int32_t v = 0;
        if (!need_int(root, o.key, &v, o.err)) return -1;
        uint8_t b = static_cast<uint8_t>(v);
        // An outlet cannot take another outlet's value: the screen value under
        // "mainPowerInterface", for instance, is refused.
        if (b != o.own && b != ePOWER_INTERFACE_SHIELD_DEVICE) return -1;
        cfgP->*o.field = b;
        if (b == ePOWER_INTERFACE_SHIELD_DEVICE) ++shields;
    }
    // The count is known only after the loop. With extend and screen both shielded it is 2 and the
    // message is refused, although each value was acceptable by itself.
    if (shields > 1) {
        PrintErrorLine("get power interface config error\n");
        return -1;
    }
    return 0;
}

// ---- SensorsConfig --------------------------------------------------------------------------
json_object* GenSensorsCfgJson()
{
    envpara_table_cfg_Typedef cfg;
    {
        auto g = cnt_get_envpara_cfg_table();
        cfg = *g;
    }
    json_object* root = json_new_kind("SensorsConfig");
    if (root == nullptr) return nullptr;
    // Any non-zero stored flag is reported as 1.
    bool ok = json_add_int(root, "enable", cfg.enableEnvpara != 0 ? 1 : 0);
    // Without sensors the "items" key is left out altogether. ParseSrvDevEnvSensorsCfgJson, by
    // contrast, insists on the array, even an empty one.
    if (ok && cfg.envparaSensorNum != 0) {
        json_object* items = json_object_new_array();
        ok = json_add(root, "items", items);
        // The stored count is not taken at its word: a larger one is cut to the bound so that the
        // loop stays inside envparaCfg.
        size_t num = cfg.envparaSensorNum < ENV_SENSOR_MAX ? cfg.envparaSensorNum : ENV_SENSOR_MAX;
        for (size_t i = 0; ok && i < num; ++i) {
            const envpara_cfg_Typedef& s = cfg.envparaCfg[i];
            json_object* item = json_object_new_object();
            // The record numbers vendors and sensor types from 0 and the JSON from 1, hence the
            // added one; the reader subtracts it again.
            bool itemOk = item != nullptr && json_add_int(item, "vendorId", s.manufacturer + 1) &&
                          json_add_int(item, "addrCode", s.addrCode) &&
                          json_add_int(item, "productId", s.sensorType + 1) &&
                          json_add_int(item, "baudRate", s.baudRate);
            // At this point the item is not yet part of the array, so releasing the root would not
            // reach it and it has to be released by itself.
            if (!itemOk) json_object_put(item);
            ok = itemOk && json_append(items, item);
        }
    }
    if (!ok) {
        json_object_put(root);
        return nullptr;
    }
    return root;
}

// Fills the table from "enable" and "items", checking each entry completely before storing it. The
// enable flag and the count are written before the entries, so a bad third entry returns -1 with
// the count and the first two entries already in place.
int ParseSrvDevEnvSensorsCfgJson(json_object* root, envpara_table_cfg_Typedef* cfgP)
{
    if (root == nullptr || cfgP == nullptr) return -1;
    int32_t enable = 0;
    if (!need_int(root, "enable", &enable, "get env para sensors device enable config obj error")) return -1;
    json_object* items = json_array_member(root, "items");
    if (items == nullptr) {
        PrintErrorLine("get env para sensors device items config obj error\n");
        return -1;
    }
    size_t len = json_object_array_length(items);
    // An empty list switches the sensors off whatever "enable" says. The old entries stay in
    // envparaCfg but are no longer counted.
    if (len == 0) {
        cfgP->enableEnvpara = 0;
        cfgP->envparaSensorNum = 0;
        return 0;
    }
    // Surplus entries are dropped rather than refused: of ten items the first eight are read and
    // the last two are not even checked.
    size_t num = len < ENV_SENSOR_MAX ? len : ENV_SENSOR_MAX;
    cfgP->envparaSensorNum = static_cast<uint8_t>(num);
    cfgP->enableEnvpara = static_cast<uint8_t>(enable);
    for (size_t i = 0; i < num; ++i) {
        json_object* item = json_object_array_get_idx(items, i);
        int32_t vendor = 0, addr = 0, product = 0, baud = 0;
        if (!need_int(item, "vendorId", &vendor, "get env para sensors vendorId obj error")) return -1;
        // The test is on the low byte because that is what gets stored. Zero must be refused,
        // since subtracting one below would wrap it to 255.
        if (static_cast<uint8_t>(vendor) == 0) {
            PrintErrorLine("get env para sensors vendorId error\n");
            return -1;
        }
        if (!need_int(item, "addrCode", &addr, "get env para sensors addrCode obj error")) return -1;
        if (addr < 0 || addr > ENV_ADDR_MAX) {
            PrintErrorLine("get env para sensors addrCode Num error\n");
            return -1;
        }
        if (!need_int(item, "productId", &product, "get env para sensors productId obj error")) return -1;
        if (static_cast<uint8_t>(product) == 0) {
            PrintErrorLine("get env para sensors productId error\n");
            return -1;
        }
        if (!need_int(item, "baudRate", &baud, "get env para sensors baudRate obj error")) return -1;
        uint8_t baudCode = static_cast<uint8_t>(baud);
        if (baudCode < ENV_BAUD_MIN || baudCode > ENV_BAUD_MAX) {
            PrintErrorLine("get env para sensors baudRate Num error\n");
            return -1;
        }
        envpara_cfg_Typedef& s = cfgP->envparaCfg[i];
        // Turns the number from the message into the stored one that starts at 0: vendorId 3 is
        // kept as 2, and GenSensorsCfgJson reports it as 3 again.
        s.manufacturer = static_cast<uint8_t>(static_cast<uint8_t>(vendor) - 1);
        s.sensorType = static_cast<uint8_t>(static_cast<uint8_t>(product) - 1);
        s.addrCode = static_cast<uint8_t>(addr);
        s.baudRate = baudCode;
    }
    return 0;
}

// ---- IcDataConfig and IcDataReportSync ---------------------------------------------------------
json_object* GenIcDataSyncCfgJson()
{
    // Only the two numbers are copied out here; the card numbers themselves are in the file and
    // are not part of this report.
    int32_t syncVal = 0;
    uint32_t num = 0;
    {
        auto g = sys_cfg_get_ic_data_sync_cfg();
        syncVal = g->syncVal;
        num = g->icDataNum;
    }
    json_object* root = json_new_kind("IcDataReportSync");
    if (root == nullptr) return nullptr;
    if (!json_add_int(root, "syncValue", syncVal) || !json_add_int(root, "IcDataNum", num)) {
        json_object_put(root);
        return nullptr;
    }
    printf("GenIcDataSyncCfgJson:%s\r\n", json_object_to_json_string(root));
    return root;
}

// Builds the whole card file in memory and replaces the stored one in a single call, so a bad card
// number anywhere in the list returns -1 before the file or the sync record is touched. An empty
// "data" array is valid and leaves a file with only the header and a count of 0.
int ParseSrvIcDataCfgJson(json_object* root)
{
    if (root == nullptr) return -1;
    int32_t syncVal = 0;
    if (!need_int(root, "syncValue", &syncVal, "get sync Value obj error")) return -1;
    json_object* data = json_array_member(root, "data");
    if (data == nullptr) return -1;

    size_t n = json_object_array_length(data);
    std::vector<uint8_t> file;
    // The file is a header of two 32-bit words, the sync value and the card count, followed by one
    // word for each card. Three cards therefore make 8 + 4 * 3 = 20 bytes.
    file.reserve(8 + 4 * n);
    put_le32(file, static_cast<uint32_t>(syncVal));
    put_le32(file, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        uint32_t card = 0;
        if (!card_number(json_object_array_get_idx(data, i), &card)) {
            PrintErrorLine("get ic data card number error\n");
            return -1;
        }
        put_le32(file, card);
    }

    // Taken before the file is replaced and kept until the function returns, so the file and the
    // two fields describing it change within the life of one g.
    auto g = sys_cfg_get_ic_data_sync_cfg();
    if (record_file_replace(REC_PATH_IC_DATA, file.data(), file.size()) != 0) {
        PrintErrorLine("Error, cannot open %s for writing.\n", REC_PATH_IC_DATA);
        return 0;
    }
    // Set only after the replacement succeeded, so that the record does not announce a sync value
    // or a count for cards that were not stored.
    g->syncVal = syncVal;
    g->icDataNum = static_cast<uint32_t>(n);
    return 0;
}

// ---- IotCfg ------------------------------------------------------------------------------------------
void ParseSrvDevIotCfgJson(json_object* root)
{
    // A missing "iots", one that is not an array and an empty one are treated alike and lead to
    // the clearing branch at the end.
    json_object* iots = json_array_member(root, "iots");
    if (iots != nullptr && json_object_array_length(iots) > 0) {
        // The text belongs to the iots object and stays valid only while that object lives and is
        // not serialised again.
        const char* text = json_object_to_json_string(iots);
        if (strlen(text) > IOT_TEXT_MAX) {
            PrintErrorLine("iots list is longer than %zu bytes, the stored list stays\n", IOT_TEXT_MAX);
            return;
        }
        // The file is written before the feature is switched on, so the hook is called with the
        // new list already handed to storage.
        save_cfg_to_file(THIRD_RF_DEV_JSON_FILE, text);
        set_third_rf_dev_enable(1);
        return;
    }
    // The list is replaced by the JSON text "null" instead of the file being deleted, and the
    // feature is then switched off.
    save_cfg_to_file(THIRD_RF_DEV_JSON_FILE, "null");
    set_third_rf_dev_enable(0);
}

// ---- OpenAPIAccount and AccountInfoReport ----------------------------------------------------------------
int ParseSrvOpenApiAccountCfgJson(json_object* root)
{
    if (root == nullptr) return -1;
    tOpenApiAccountInfo info;
    // Clears the unused tail of the fixed text fields, so no stack contents end up in the saved
    // record.
    memset(&info, 0, sizeof info);
    int32_t signType = 0;
    int32_t syncValue = 0;
    // The limit here is the full field size, not one less, so a text that exactly fills the field
    // passes the length check. Code that reads these fields must bound itself by their size, as
    // GenOpenApiAccountInfoJson does, and not rely on a terminator.
    if (!need_field_text(root, "account", info.account, sizeof info.account, sizeof info.account,
                         "get account obj error") ||
        !need_field_text(root, "signPass", info.signPass, sizeof info.signPass, sizeof info.signPass,
                         "get signPass obj error") ||
        !need_int(root, "signType", &signType, "get signType obj error") ||
        !need_int(root, "syncValue", &syncValue, "get syncValue obj error")) {
        return -1;
    }
    info.signType = static_cast<uint32_t>(signType);
    info.syncValue = static_cast<uint32_t>(syncValue);
    // Reached only when all four keys were read; until then the values live in the local record
    // and the stored account is unchanged.
    save_open_api_account_cfg(&info);
    return 0;
}

// Works on its own copy of the account, and adds the device id, bounded to 16 bytes, which is not
// part of the record.
json_object* GenOpenApiAccountInfoJson(tOpenApiAccountInfo info)
{
    json_object* root = json_new_kind("AccountInfoReport");
    if (root == nullptr) return nullptr;
    if (!json_add_text(root, "uuid", central_ctrl_get_dev_id(), 16) ||
        !json_add_text(root, "account", info.account, sizeof info.account) ||
        !json_add_text(root, "signPass", info.signPass, sizeof info.signPass) ||
        !json_add_int(root, "signType", info.signType)) {
        json_object_put(root);
        return nullptr;
    }
    return root;
}

// ---- HuaWeiScrConfig -------------------------------------------------------------------------------------
int ParseSrvHuaWeiScrCfgJson(json_object* root, huaWeiScreenCfgInfo_t* cfgP)
{
    if (root == nullptr || cfgP == nullptr) return -1;
    int32_t v = 0;
    if (!need_int(root, "isPwrCtrl", &v, "get huawei screen isPwrCtrl obj error")) return -1;
    cfgP->isPwrCtrl = static_cast<uint8_t>(v);
    // Here the limit is one below the field size, unlike in the account reader, so these two texts
    // keep their terminator.
    if (!need_field_text(root, "userName", cfgP->userName, sizeof cfgP->userName, sizeof cfgP->userName - 1,
                         "get huawei screen userName config obj error") ||
        !need_field_text(root, "passWord", cfgP->passWord, sizeof cfgP->passWord, sizeof cfgP->passWord - 1,
                         "get huawei screen passWord config obj error")) {
        return -1;
    }
    json_object* others = json_array_member(root, "otherCfg");
    if (others == nullptr) {
        PrintErrorLine("get huawei screen otherCfg config obj error\n");
        return -1;
    }
    size_t len = json_object_array_length(others);
    // Only the first two screens are taken, and screenNum holds the reduced count: five entries in
    // "otherCfg" give 2.
    size_t num = len < HUAWEI_SCREEN_MAX ? len : HUAWEI_SCREEN_MAX;
    cfgP->screenNum = static_cast<uint8_t>(num);
    for (size_t i = 0; i < num; ++i) {
        json_object* item = json_object_array_get_idx(others, i);
        huaWeiScreenOtherCfgInfo_t& scr = cfgP->otherCfg[i];
        if (!need_int(item, "scrId", &v, "get huawei screen scrId obj error")) return -1;
        scr.scrId = static_cast<uint8_t>(v);
        // Zero is not a valid screen id. The test follows the cast, so it applies to the byte that
        // is really kept.
        if (scr.scrId == 0) {
            PrintErrorLine("get huawei screen scrId error\n");
            return -1;
        }
        if (!need_int(item, "isCtrl", &v, "get huawei screen isCtrl obj error")) return -1;
        scr.isCtrl = static_cast<uint8_t>(v);
        const char* ip = json_text_member(item, "ip");
        if (ip == nullptr) {
            PrintErrorLine("get huawei screen ip obj error\n");
            return -1;
        }
        in_addr addr;
        // inet_pton accepts only the full dotted form with four decimal parts; host names and
        // shortened addresses are refused.
        if (inet_pton(AF_INET, ip, &addr) != 1) {
            PrintErrorLine("get huawei screen ip error\n");
            return -1;
        }
        // Stored in host byte order because dotted() takes the octets apart by shifting.
        scr.ip = ntohl(addr.s_addr);
    }
    return 0;
}

// Takes the record by value and passes it on, so stored and caller-supplied settings are turned
// into JSON by the same code.
json_object* GenHuaWeiCfgJson()
{
    huaWeiScreenCfgInfo_t cfg = sys_cfg_get_huawei_screen_cfg();
    return GenHuaWeiCfgJsonFromRecord(&cfg);
}

// The result contains the passWord as it is stored; HuaWeiCfgJsonMaskedText gives a text form with
// that member replaced.
json_object* GenHuaWeiCfgJsonFromRecord(const huaWeiScreenCfgInfo_t* cfgP)
{
    if (cfgP == nullptr) return nullptr;
    const huaWeiScreenCfgInfo_t& cfg = *cfgP;
    json_object* root = json_new_kind("HuaWeiScrConfig");
    if (root == nullptr) return nullptr;
    bool ok = json_add_int(root, "isPwrCtrl", cfg.isPwrCtrl) &&
              json_add_text(root, "userName", cfg.userName, sizeof cfg.userName) &&
              json_add_text(root, "passWord", cfg.passWord, sizeof cfg.passWord);
    // With no screens the "otherCfg" key is omitted, whereas ParseSrvHuaWeiScrCfgJson requires the
    // array to be present.
    if (ok && cfg.screenNum != 0) {
        json_object* others = json_object_new_array();
        ok = json_add(root, "otherCfg", others);
        size_t num = cfg.screenNum < HUAWEI_SCREEN_MAX ? cfg.screenNum : HUAWEI_SCREEN_MAX;
        for (size_t i = 0; ok && i < num; ++i) {
            const huaWeiScreenOtherCfgInfo_t& scr = cfg.otherCfg[i];
            json_object* item = json_object_new_object();
            bool itemOk = item != nullptr && json_add_int(item, "scrId", scr.scrId) &&
                          json_add_int(item, "isCtrl", scr.isCtrl) &&
                          json_add_text(item, "ip", dotted(scr.ip).c_str(), INET_ADDRSTRLEN);
            // An item that failed halfway is attached to nothing yet and must be released
            // separately from the root.
            if (!itemOk) json_object_put(item);
            ok = itemOk && json_append(others, item);
        }
    }
    if (!ok) {
        json_object_put(root);
        return nullptr;
    }
    return root;
}

// Returns the JSON text with the passWord replaced. The change is made on a deep copy, so obj
// keeps the real value and can still be sent or parsed afterwards. A null object or a failed copy
// gives the text "null".
std::string HuaWeiCfgJsonMaskedText(json_object* obj)
{
    if (obj == nullptr) return "null";
    json_object* copy = nullptr;
    if (json_object_deep_copy(obj, &copy, nullptr) != 0 || copy == nullptr) return "null";
    // The mask has a fixed length, so it does not reveal how long the password is. A message
    // without the key does not gain one.
    if (json_member(copy, "passWord") != nullptr) json_add_text(copy, "passWord", "******", 6);
    // The serialised text belongs to copy, so it has to be moved into a string of its own before
    // copy is released.
    std::string text = json_object_to_json_string(copy);
    json_object_put(copy);
    return text;
}
