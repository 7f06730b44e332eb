// "projector" and "projector2": the projectors' serial settings and commands.
#include "app/cnt_ctrl_app/server/cfg_json_prj.h"

#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/cfg_json_util.h"
#include "lib/records/cmd_slot.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Ties a JSON key to a command slot by its byte offset, so that gen_prj and parse_prj walk the
// same table and cannot disagree on the keys. The offsets count from the projector_cmd, not from
// the projector record around it.
struct PrjCmdKey {
    const char* key;
    size_t offset;  // of the slot in projector_cmd
};
const PrjCmdKey kPrjCmds[] = {
    {"openCode", offsetof(projector_cmd, cmd_open)},   {"closeCode", offsetof(projector_cmd, cmd_close)},
    {"chnn1Code", offsetof(projector_cmd, cmd_chnn1)}, {"chnn2Code", offsetof(projector_cmd, cmd_chnn2)},
    {"chnn3Code", offsetof(projector_cmd, cmd_chnn3)}, {"chnn4Code", offsetof(projector_cmd, cmd_chnn4)},
};

// Builds the object for either projector. The adds are not cut short by a failure: ok collects the
// results, and one failed add discards the whole object at the end.
json_object* gen_prj(const cnt_projector_cfg* p, bool isSecond)
{
    if (p == nullptr) return nullptr;
    json_object* obj = json_object_new_object();
    if (obj == nullptr) return nullptr;
    // A second projector without a type name reports no name and no delays.
    bool unnamed = isSecond && p->projector_type[0] == '\0';
    const projector_cmd& c = p->project_cmd;
    bool ok = true;
    ok &= cfg_json_add_str(obj, "name", cfg_gb_field_to_utf(p->projector_type, sizeof p->projector_type, 64));
    // The flag affects only the two delays here; the serial settings, commands and channels are
    // reported even without a name.
    ok &= cfg_json_add_int(obj, "powerOffDelay", unnamed ? 0 : p->power_off_delay);
    ok &= cfg_json_add_int(obj, "screenDelay", unnamed ? 0 : p->screen_scroll_time);
    ok &= cfg_json_add_int(obj, "verifySerialOddEven", c.check_bit);
    ok &= cfg_json_add_int(obj, "baudRate", c.baund_rate);
    // These two are constants and do not come from the record; parse_prj does not read them back.
    ok &= cfg_json_add_int(obj, "dataBit", 1);
    ok &= cfg_json_add_int(obj, "stopBit", 0);
    // The fields data_bit and stop_bit hold the send interval and the send count, not the serial
    // frame format. parse_prj stores them the same way, so the two functions must be changed
    // together.
    ok &= cfg_json_add_int(obj, "sendInterval", c.data_bit);
    ok &= cfg_json_add_int(obj, "sendTimes", c.stop_bit);
    for (const auto& k : kPrjCmds) {
        // Byte 0 of a slot is the count, which leaves the slot size less one for command bytes, at
        // two digits each plus the terminator. The buffer starts out zeroed because the conversion
        // appends to the text already there.
        char text[2 * (REC_CMD_SLOT_64 - 1) + 1] = {};
        cvt_cmd_to_string(reinterpret_cast<const uint8_t*>(&c) + k.offset, text, REC_CMD_SLOT_64);
        ok &= cfg_json_add_str(obj, k.key, text);
    }
    ok &= cfg_json_add_int(obj, "innerPcSerialChnn", p->serial_chnn.pc);
    ok &= cfg_json_add_int(obj, "ext1SerialChnn", p->serial_chnn.ext1);
    ok &= cfg_json_add_int(obj, "ext2SerialChnn", p->serial_chnn.ext2);
    ok &= cfg_json_add_int(obj, "localVideoSerialChnn", p->serial_chnn.brdVideo);
    if (!ok) {
        json_object_put(obj);
        return nullptr;
    }
    return obj;
}

// Reads the keys in order; the first missing one ends the read.
int parse_prj(json_object* obj, cnt_projector_cfg* p)
{
    // On failure the fields read so far keep their new values, so a record must not be used after
    // -1.
    if (obj == nullptr || p == nullptr) return -1;
    // Returns -1 itself, so that each check can print its key and leave in one statement.
    auto missing = [](const char* key) {
        PrintErrorLine("prj %s obj error\n", key);
        return -1;
    };
    json_object* name = cfg_json_member(obj, "name");
    if (name == nullptr) return missing("name");
    // One byte less than the field is offered to the conversion, which keeps room for the
    // terminator.
    cfg_utf_to_gb_field(json_object_get_string(name), p->projector_type, sizeof p->projector_type,
                        sizeof p->projector_type - 1);
    int64_t v = 0;
    if (!cfg_json_get_int(obj, "powerOffDelay", &v)) return missing("powerOffDelay");
    p->power_off_delay = static_cast<uint32_t>(v);
    if (!cfg_json_get_int(obj, "screenDelay", &v)) return missing("screenDelay");
    p->screen_scroll_time = static_cast<uint32_t>(v);
    projector_cmd& c = p->project_cmd;
    // Lists byte fields only, so the loop can store through one pointer type; the two delays above
    // are 32 bits wide and are handled separately.
    const struct {
        const char* key;
        uint8_t* field;
    } serial[] = {{"verifySerialOddEven", &c.check_bit},
                  {"baudRate", &c.baund_rate},
                  {"sendInterval", &c.data_bit},
                  {"sendTimes", &c.stop_bit}};
    for (const auto& s : serial) {
        if (!cfg_json_get_int(obj, s.key, &v)) return missing(s.key);
        *s.field = static_cast<uint8_t>(v);
    }
    for (const auto& k : kPrjCmds) {
        json_object* text = cfg_json_member(obj, k.key);
        if (text == nullptr) return missing(k.key);
        covert_rec_cmd(reinterpret_cast<uint8_t*>(&c) + k.offset, json_object_get_string(text));
    }
    const struct {
        const char* key;
        uint8_t* field;
    } chnn[] = {{"innerPcSerialChnn", &p->serial_chnn.pc},
                {"ext1SerialChnn", &p->serial_chnn.ext1},
                {"ext2SerialChnn", &p->serial_chnn.ext2},
                {"localVideoSerialChnn", &p->serial_chnn.brdVideo}};
    for (const auto& s : chnn) {
        if (!cfg_json_get_int(obj, s.key, &v)) return missing(s.key);
        *s.field = static_cast<uint8_t>(v);
    }
    return 0;
}

}  // namespace

// A slot size below 2 has no room for a command byte, so str is left exactly as it was.
void cvt_cmd_to_string(const uint8_t* cmd, char* str, size_t slotSize)
{
    if (cmd == nullptr || str == nullptr || slotSize < 2) return;
    // The limit is passed on as a single byte, so it is capped first: a slot size of 300 gives
    // 255, while casting 299 directly would give 43.
    covert_rec_cmd_to_string(cmd, str, static_cast<uint8_t>(slotSize - 1 > 255 ? 255 : slotSize - 1));
}

// Reports the stored delays even when the type name is empty, which is the one difference from the
// second projector.
json_object* GenDevFisrtPrjCfgJson(const cnt_projector_cfg* prjCfgP)
{
    return gen_prj(prjCfgP, false);
}

// For a projector with a type name the result is the same as from the first builder.
json_object* GenDevSecPrjCfgJson(const cnt_projector_cfg* prjCfgP)
{
    return gen_prj(prjCfgP, true);
}

// Reading makes no difference between the projectors; both readers need every key, including the
// name.
int ParseDevFirstPrjCfg(json_object* prjObj, cnt_projector_cfg* prjCfgP)
{
    return parse_prj(prjObj, prjCfgP);
}

// An empty name is accepted as long as the key exists, and the delays sent with it are stored,
// even though GenDevSecPrjCfgJson will report them as 0.
int ParseDevSecPrjCfg(json_object* prjObj, cnt_projector_cfg* prjCfgP)
{
    return parse_prj(prjObj, prjCfgP);
}
