/*
 * Translates three device records to and from JSON: a recorder's serial settings and commands, an
 * external audio device's commands, and the equalizer bands of a 5G microphone. Tables of key and
 * slot offset drive the command fields in both directions, so a builder and its parser share the
 * same keys. Builders return a new object owned by the caller, or null after releasing what they
 * had built. Parsers write into the caller's record as they go, so a return of -1 can leave it
 * partly changed; a caller should pass a working copy and use it only after 0.
 */
#include "app/cnt_ctrl_app/server/cfg_json_audio.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/cfg_json_cmd.h"
#include "app/cnt_ctrl_app/server/cfg_json_text.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/json_fields.h"
#include "lib/records/cmd_slot.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr size_t REC_TYPE_TEXT_MAX = 31;
constexpr size_t RTSP_URL_TEXT_MAX = 127;
// The parser requires this many bands and indexes bandCfg by it, so it must not exceed that
// array's length. The builder walks bandCfg itself, so its answer can be read back only when the
// two are equal.
constexpr int EQ_BAND_NUM = 6;

// One command slot of a record. The key is complete in kRecCmds but only a suffix in kAudCmds, and
// a null err makes a missing key fail silently.
struct CmdKey {
    const char* key;
    size_t offset;  // of the slot in its record
    const char* err;
};

// The order here sets the order of the output and, when several keys are missing, which message is
// printed.
const CmdKey kRecCmds[] = {
    {"cmd_open", offsetof(cnt_rec_dev_cfg, cmd_open), "prj openCode obj error"},
    {"cmd_close", offsetof(cnt_rec_dev_cfg, cmd_close), "prj closeCode obj error"},
    {"cmd_start", offsetof(cnt_rec_dev_cfg, cmd_start), "prj startCode obj error"},
    {"cmd_stop", offsetof(cnt_rec_dev_cfg, cmd_stop), "prj stopCode obj error"},
    {"cmd_pause", offsetof(cnt_rec_dev_cfg, cmd_pause), "prj pauseCode obj error"},
    {"cmd_resume", offsetof(cnt_rec_dev_cfg, cmd_resume), "prj resumeCode obj error"},
};

// The five commands of a third_aud_cmd, with the key suffix of each.
const CmdKey kAudCmds[] = {
    {"Pwron", offsetof(third_aud_cmd, cmd_pwron), nullptr},
    {"Mute", offsetof(third_aud_cmd, cmd_mute), nullptr},
    {"Unmute", offsetof(third_aud_cmd, cmd_unmute), nullptr},
    {"VolUp", offsetof(third_aud_cmd, cmd_vol_up), nullptr},
    {"VolDown", offsetof(third_aud_cmd, cmd_vol_down), nullptr},
};

// The offset is not checked against the record's type: an entry of kRecCmds used on a
// third_aud_cmd would reach some other bytes.
uint8_t* slot_at(void* rec, size_t offset)
{
    return static_cast<uint8_t*>(rec) + offset;
}

// The const overload lets a builder reach slots of a record it may only read.
const uint8_t* slot_at(const void* rec, size_t offset)
{
    return static_cast<const uint8_t*>(rec) + offset;
}

// Reads a required integer; false (after "Error:  " err when err is given) when missing.
bool read_int(json_object* obj, const char* key, int32_t* v, const char* err = nullptr)
{
    if (json_int_member(obj, key, v)) return true;
    if (err != nullptr) PrintErrorLine("%s\n", err);
    return false;
}

// Goes through a 32-bit temporary, so *out keeps its value when the key is missing. Only the low
// byte is stored: 256 becomes 0.
bool read_byte(json_object* obj, const char* key, uint8_t* out, const char* err = nullptr)
{
    int32_t v = 0;
    if (!read_int(obj, key, &v, err)) return false;
    *out = static_cast<uint8_t>(v);
    return true;
}

// A missing key leaves the slot as it was. No size is passed on to the conversion, so slot must
// point to a full command slot.
bool read_cmd(json_object* obj, const char* key, uint8_t* slot, const char* err = nullptr)
{
    const char* text = json_text_member(obj, key);
    if (text == nullptr) {
        if (err != nullptr) PrintErrorLine("%s\n", err);
        return false;
    }
    covert_rec_cmd(slot, text);
    return true;
}

// Keys are prefix plus suffix: "mic" gives "micEnable", then "micPwron" to "micVolDown". Stops at
// the first failure and leaves releasing root to the caller.
bool add_aud_cmd(json_object* root, const char* prefix, const third_aud_cmd& cmd)
{
    std::string enableKey = std::string(prefix) + "Enable";
    if (!json_add_int(root, enableKey.c_str(), cmd.enable != 0 ? 1 : 0)) return false;
    for (const CmdKey& c : kAudCmds) {
        std::string key = std::string(prefix) + c.key;
        if (!json_add_cmd(root, key.c_str(), slot_at(&cmd, c.offset))) return false;
    }
    return true;
}

// Requires "Enable" and all commands of the prefix. The enable byte is stored as sent, while the
// builder reduces it to 0 or 1.
bool read_aud_cmd(json_object* root, const char* prefix, third_aud_cmd* cmd)
{
    std::string enableKey = std::string(prefix) + "Enable";
    if (!read_byte(root, enableKey.c_str(), &cmd->enable)) return false;
    for (const CmdKey& c : kAudCmds) {
        std::string key = std::string(prefix) + c.key;
        if (!read_cmd(root, key.c_str(), slot_at(cmd, c.offset))) return false;
    }
    return true;
}

}  // namespace

json_object* GenDevRecoderCfgJson(cnt_rec_dev_cfg* cfgP)
{
    if (cfgP == nullptr) return nullptr;
    // Changes the caller's record, not just the output: its baud rate is replaced by the code,
    // even if building the object fails afterwards.
    cfgP->baud_rate = third_dev_baud_code(cfgP->baud_rate);
    json_object* obj = json_object_new_object();
    if (obj == nullptr) return nullptr;
    bool ok = json_add_gb_text(obj, "rec_type", cfgP->rec_type, sizeof cfgP->rec_type) &&
              json_add_int(obj, "check_bit", cfgP->check_bit) && json_add_int(obj, "baud_rate", cfgP->baud_rate) &&
              json_add_int(obj, "data_bit", data_bit_to_json(cfgP->data_bit)) &&
              json_add_int(obj, "stop_bit", cfgP->stop_bit) && json_add_int(obj, "recenflag", cfgP->recEnFlag != 0) &&
              json_add_int(obj, "pwrlinkage", cfgP->pwrLinkage != 0);
    // An empty URL is left out of the object instead of being sent as an empty string.
    if (ok && cfgP->rtsp_url[0] != '\0') ok = json_add_text(obj, "rtsp_url", cfgP->rtsp_url, sizeof cfgP->rtsp_url);
    for (const CmdKey& c : kRecCmds) {
        // After a failure the remaining passes do nothing, so ok still holds false at the check
        // below.
        if (ok) ok = json_add_cmd(obj, c.key, slot_at(cfgP, c.offset));
    }
    if (!ok) {
        json_object_put(obj);
        return nullptr;
    }
    return obj;
}

// All keys are required except "rtsp_url". Each missing one prints its own message and ends the
// parse, so the keys behind it are not looked at.
int ParseDevRecordCfg(json_object* obj, cnt_rec_dev_cfg* cfgP)
{
    if (obj == nullptr || cfgP == nullptr) return -1;
    const char* recType = json_text_member(obj, "rec_type");
    if (recType == nullptr) {
        PrintErrorLine("prj name obj error\n");
        return -1;
    }
    UtfTextToGb(recType, cfgP->rec_type, sizeof cfgP->rec_type, REC_TYPE_TEXT_MAX);
    // Read as a plain integer because the JSON value is not the stored form; data_bit_from_json
    // makes that, and the builder applies the reverse.
    int32_t dataBit = 0;
    if (!read_byte(obj, "check_bit", &cfgP->check_bit, "prj verifySerialOddEven obj error") ||
        !read_byte(obj, "baud_rate", &cfgP->baud_rate, "prj baudRate obj error") ||
        !read_int(obj, "data_bit", &dataBit, "prj dataBit obj error")) {
        return -1;
    }
    cfgP->data_bit = data_bit_from_json(dataBit);
    if (!read_byte(obj, "stop_bit", &cfgP->stop_bit, "prj stopBit obj error")) return -1;
    for (const CmdKey& c : kRecCmds) {
        if (!read_cmd(obj, c.key, slot_at(cfgP, c.offset), c.err)) return -1;
    }
    if (!read_byte(obj, "recenflag", &cfgP->recEnFlag, "prj recEnFlag obj error") ||
        !read_byte(obj, "pwrlinkage", &cfgP->pwrLinkage, "prj pwrLinkage obj error")) {
        return -1;
    }
    // The result of this lookup is not tested, so a message without a URL still parses
    // successfully.
    json_copy_text(cfgP->rtsp_url, sizeof cfgP->rtsp_url, json_text_member(obj, "rtsp_url"), RTSP_URL_TEXT_MAX);
    if (cfgP->rtsp_url[0] != '\0') printf("rtsp_url: %s\n", cfgP->rtsp_url);
    return 0;
}

json_object* GenDevThirdAudCfgJson()
{
    // Has to come before the copy below, or the answer would be built from the baud rate as it was
    // before this call.
    sys_fix_third_aud_baud();
    third_aud_dev_cfg cfg;
    {
        // The inner block ends the life of g as soon as the record is copied, so it is not held
        // while the JSON is built.
        auto g = sys_get_third_aud_dev_cfg();
        cfg = *g;
    }
    json_object* root = json_new_kind("ThirdAudCfg");
    if (root == nullptr) return nullptr;
    bool ok = json_add_int(root, "checkBit", cfg.check_bit) && json_add_int(root, "stopBit", cfg.stop_bit) &&
              json_add_int(root, "dataBit", data_bit_to_json(cfg.data_bit)) &&
              json_add_int(root, "baudRate", third_dev_baud_code(cfg.baud_rate)) &&
              add_aud_cmd(root, "main", cfg.main) && add_aud_cmd(root, "mic", cfg.mic) &&
              json_add_cmd(root, "powerOnCmd", cfg.system_cmd_pwron) &&
              json_add_cmd(root, "powerOffCmd", cfg.system_cmd_pwroff);
    if (!ok) {
        json_object_put(root);
        return nullptr;
    }
    return root;
}

// Both prefixed command groups are required and fail without a message, since no error text is
// passed to the helpers.
int ParseSrvThirdAudCfgJson(json_object* root, third_aud_dev_cfg* cfgP)
{
    if (root == nullptr || cfgP == nullptr) return -1;
    int32_t dataBit = 0;
    if (!read_byte(root, "checkBit", &cfgP->check_bit) || !read_byte(root, "stopBit", &cfgP->stop_bit) ||
        !read_int(root, "dataBit", &dataBit)) {
        return -1;
    }
    cfgP->data_bit = data_bit_from_json(dataBit);
    if (!read_byte(root, "baudRate", &cfgP->baud_rate) || !read_aud_cmd(root, "main", &cfgP->main) ||
        !read_aud_cmd(root, "mic", &cfgP->mic)) {
        return -1;
    }
    // These two commands are optional: the result is ignored, and a missing key leaves what the
    // caller's record already held.
    read_cmd(root, "powerOnCmd", cfgP->system_cmd_pwron);
    read_cmd(root, "powerOffCmd", cfgP->system_cmd_pwroff);
    return 0;
}

json_object* Gen5gMicEqCfgJson()
{
    cnt_5g_mic_cfg cfg;
    {
        auto g = sys_get_5g_mic_cfg();
        cfg = *g;
    }
    json_object* root = json_new_kind("EqConfig");
    json_object* items = nullptr;
    // A null root skips the array's creation, and releasing null is harmless in the JSON library,
    // so one branch serves both failures. Once added, items is freed together with root.
    if (root == nullptr || !json_add(root, "items", items = json_object_new_array())) {
        json_object_put(root);
        return nullptr;
    }
    for (const dspeq_band_cfg& b : cfg.bandCfg) {
        json_object* item = json_object_new_object();
        bool ok = item != nullptr && json_add_int(item, "enable", b.enable) && json_add_int(item, "type", b.type) &&
                  json_add_int(item, "frequency", b.frequency) && json_add_int(item, "gain", b.gain) &&
                  json_add_int(item, "qx", b.q);
        // An incomplete item does not belong to the array yet, so releasing root would not free
        // it.
        if (!ok) json_object_put(item);
        if (!ok || !json_append(items, item)) {
            json_object_put(root);
            return nullptr;
        }
    }
    return root;
}

int ParseSrv5gMicEqCfgJson(json_object* root, cnt_5g_mic_cfg* cfgP)
{
    if (root == nullptr || cfgP == nullptr) return -1;
    json_object* items = json_array_member(root, "items");
    // The count must match exactly: 5 or 7 items are refused before any band is changed.
    if (items == nullptr || json_object_array_length(items) != EQ_BAND_NUM) return -1;
    for (int i = 0; i < EQ_BAND_NUM; ++i) {
        json_object* item = json_object_array_get_idx(items, i);
        dspeq_band_cfg& b = cfgP->bandCfg[i];
        // Frequency and gain do not fit the byte helper, so they are read at full width and stored
        // only after the whole item has been read. The byte fields of the same band are written at
        // once.
        int32_t freq = 0;
        int32_t gain = 0;
        if (!read_byte(item, "enable", &b.enable) || !read_byte(item, "type", &b.type) ||
            !read_int(item, "frequency", &freq) || !read_int(item, "gain", &gain) || !read_byte(item, "qx", &b.q)) {
            return -1;
        }
        // Keeps the low 16 bits, so 65537 would be stored as 1.
        b.frequency = static_cast<uint16_t>(freq);
        b.gain = gain;
    }
    // This flag is not part of the message. Taking the current setting keeps the record complete,
    // whatever the caller had in that field.
    cfgP->ffpEnable = sys_get_5g_mic_ffp_enable();
    return 0;
}
