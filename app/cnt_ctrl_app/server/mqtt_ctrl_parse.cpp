/*
 * Turns the JSON of a server control message into a tMqttDevCtrlCmd. ParseSrvDevCtrlMsg parses the
 * text and hands the object to ParseSrvDevCtrlObj, which clears the record, looks the "primative"
 * text up in kKinds and runs that row's parser on its own union member. Several parsers set a mask
 * bit per optional key found, while others return -1 when a required key is missing. A record can
 * be partly filled on -1, so callers must go by the return value. The common command topic has a
 * separate parser that fills no record.
 */
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/json_read.h"
#include "app/cnt_ctrl_app/server/mqtt_ctrl_msg.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/records/cmd_slot.h"
#include "lib/sys_services/sys_services.h"

namespace {

// An array value, or nullptr when the key is missing or holds another type.
json_object* json_array_key(json_object* obj, const char* key)
{
    json_object* v = json_key(obj, key);
    return json_object_is_type(v, json_type_array) ? v : nullptr;
}

// Reads an integer key into a field narrowed to its width; true when present.
template <typename T>
bool read_int(json_object* obj, const char* key, T* field)
{
    // A missing key leaves the field as it was, zero after the clearing. A present value is cut to
    // the field's width: 300 read into a uint8_t becomes 44.
    json_object* v = json_key(obj, key);
    if (v == nullptr) return false;
    *field = static_cast<T>(json_int(v));
    return true;
}

// N comes from the array itself, so the copy limit follows the field's size. True means that the
// key was present, not that the text fitted.
template <size_t N>
bool read_text(json_object* obj, const char* key, char (&field)[N])
{
    json_object* v = json_key(obj, key);
    if (v == nullptr) return false;
    json_copy_text(field, N, v);
    return true;
}

int parse_dev_st(json_object* o, tMqttDevCtrlCmd* c)
{
    // The mask tells "absent" from "off": state 1 with pcPowerOn 0 gives 0x02 | 0x04 = 0x06. No
    // key is required, so a message without any returns 0 with an empty mask.
    tMqttDevStCtrl& s = c->cmd.devStCtrl;
    if (read_int(o, "state", &s.cntPwrAct)) {
        s.stCmdMask |= 0x02;
        // The delay has no mask bit of its own and is read only together with "state".
        read_int(o, "delay", &s.classOverDelay);
    }
    if (read_int(o, "pcPowerOn", &s.pcPwrAct)) s.stCmdMask |= 0x04;
    if (read_int(o, "projectorPowerOn", &s.prj1PwrAct)) s.stCmdMask |= 0x08;
    if (read_int(o, "projector2PowerOn", &s.prj2PwrAct)) s.stCmdMask |= 0x10;
    if (read_int(o, "shieldDevicePowerOn", &s.shieldPwrAct)) s.stCmdMask |= 0x20;
    if (read_int(o, "elecClockScreenOn", &s.eleClockPwrAct)) s.stCmdMask |= 0x40;
    return 0;
}

int parse_chnnl(json_object* o, tMqttDevCtrlCmd* c)
{
    // With only "projectorChannelSource" present the mask is 0x02, and the 0 in prevChnnl is no
    // channel choice.
    tMqttDevChnnlCtrl& s = c->cmd.chnnlCtrl;
    if (read_int(o, "previewChannelSource", &s.prevChnnl)) s.chnCmdMask |= 0x01;
    if (read_int(o, "projectorChannelSource", &s.prjChnnl)) s.chnCmdMask |= 0x02;
    return 0;
}

int parse_vol(json_object* o, tMqttDevCtrlCmd* c)
{
    // Absolute values and steps have separate bits: mainVolume 30 with micVolIncdec -5 gives 0x01
    // | 0x80 = 0x81. The step fields are signed, so -5 is kept as -5. Bit 0x20 is not set here.
    tMqttDevVolCtrl& s = c->cmd.devVolCtrl;
    if (read_int(o, "mainVolume", &s.mainVol)) s.volCmdMask |= 0x01;
    if (read_int(o, "mainVolumeMute", &s.mainMute)) s.volCmdMask |= 0x02;
    if (read_int(o, "micVolume", &s.micVol)) s.volCmdMask |= 0x04;
    if (read_int(o, "micState", &s.micMute)) s.volCmdMask |= 0x08;
    if (read_int(o, "broadcastVolume", &s.brdVol)) s.volCmdMask |= 0x10;
    if (read_int(o, "mainVolIncdec", &s.mainVolIncdec)) s.volCmdMask |= 0x40;
    if (read_int(o, "micVolIncdec", &s.micVolIncdec)) s.volCmdMask |= 0x80;
    return 0;
}

int parse_ic_auth(json_object* o, tMqttDevCtrlCmd* c)
{
    tMqttDevIcAuthResult& s = c->cmd.icAuthResult;
    // The chain stops at the first missing key, with the fields before it already written. Only
    // userIdInfo is optional and stays empty when absent.
    if (!read_int(o, "result", &s.result) || !read_int(o, "authType", &s.authType) ||
        !read_text(o, "authInfo", s.authInfo)) {
        return -1;
    }
    read_text(o, "userIdInfo", s.userIdInfo);
    return 0;
}

// Stands in the table for kinds without keys of their own, because the parser pointer is called
// without a null check.
int parse_none(json_object*, tMqttDevCtrlCmd*)
{
    return 0;
}

int parse_brd(json_object* o, tMqttDevCtrlCmd* c)
{
    // All keys are optional and brdBitMask records which came: action and url alone give 0x01 |
    // 0x10 = 0x11.
    tDevBrdCtrl& s = c->cmd.brdCtrlInfo;
    if (read_int(o, "action", &s.actType)) s.brdBitMask |= 0x01;
    if (read_int(o, "sessionID", &s.sessId)) s.brdBitMask |= 0x02;
    if (read_int(o, "taskType", &s.brdType)) {
        s.brdBitMask |= 0x04;
        printf("get brd type:%x\n", s.brdType);
    }
    // Not read with read_text because the field holds GB2312, converted here from UTF-8. The last
    // byte is never offered to utf2gb and keeps the zero from the clearing of the record.
    if (json_object* name = json_key(o, "taskName")) {
        const char* utf = json_object_get_string(name);
        // Whole characters up to 127 bytes; the field stays terminated.
        utf2gb(utf, strlen(utf), s.taskName, sizeof s.taskName - 1);
        s.brdBitMask |= 0x08;
    }
    if (read_text(o, "url", s.url)) s.brdBitMask |= 0x10;
    return 0;
}

int parse_ip_call(json_object* o, tMqttDevCtrlCmd* c)
{
    // No key is required: a message with only a port returns 0 with mask 0x04, so the mask must be
    // consulted before peerIp or action is used.
    tDevIpTalkCtrl& s = c->cmd.ipTalkCmd;
    if (read_int(o, "action", &s.action)) s.bitMask |= 0x01;
    if (read_text(o, "ip", s.peerIp)) s.bitMask |= 0x02;
    if (read_int(o, "port", &s.port)) s.bitMask |= 0x04;
    return 0;
}

int parse_qrcode(json_object* o, tMqttDevCtrlCmd* c)
{
    return read_text(o, "url", c->cmd.qrCode.info) ? 0 : -1;
}

// "RfDevCtrl": one command byte per device id below 32.
int ParseDevRfCtrl(json_object* o, tMqttDevCtrlCmd* c)
{
    tRfDevCtrl& s = c->cmd.rfCtrl;
    memset(&s, 0, sizeof s);
    json_object* arr = json_array_key(o, "command");
    if (arr == nullptr) return -1;
    // Text for the event log only. The longest entry, "ID255:0xff; ", has 12 characters, so 85 of
    // that length fit; one that does not fit is left out of the log but still takes effect below.
    char events[1024] = {0};
    size_t used = 0;
    size_t n = json_object_array_length(arr);
    for (size_t i = 0; i < n; ++i) {
        json_object* e = json_object_array_get_idx(arr, i);
        if (e == nullptr) continue;
        json_object* idV = json_key(e, "id");
        json_object* cmdV = json_key(e, "command");
        // One entry without both keys fails the whole message, even when earlier entries have been
        // stored; null entries are merely skipped.
        if (idV == nullptr || cmdV == nullptr) return -1;
        uint8_t id = static_cast<uint8_t>(json_int(idV) & 0xFF);
        uint8_t cmd = static_cast<uint8_t>(json_int(cmdV) & 0xFF);
        char entry[32];
        int len = snprintf(entry, sizeof entry, "ID%d:0x%02x; ", id, cmd);
        if (len > 0 && used + static_cast<size_t>(len) < sizeof events) {
            memcpy(events + used, entry, static_cast<size_t>(len));
            used += static_cast<size_t>(len);
        }
        // Keeps the shift within 32 bits and the index inside cmd. Id 3 sets mask 0x08, while id
        // 40 shows up only in the log. For a repeated id the later command wins.
        if (id < 32) {
            s.idMask |= 1u << id;
            s.cmd[id] = cmd;
        }
    }
    WriteFlaggedEventLine("[Rf Ctrl Events]: server send ctrl cmd: %s", events);
    return 0;
}

// A path that does not fit the field is refused, never cut.
int parse_upgrade(json_object* o, tMqttDevCtrlCmd* c)
{
    json_object* v = json_key(o, "url");
    if (v == nullptr) return -1;
    const char* url = json_object_get_string(v);
    const size_t len = url != nullptr ? strlen(url) : 0;
    // The terminator needs one of the 256 bytes: 255 characters are accepted, 256 refused.
    if (len >= sizeof c->cmd.devUpgradeInfo.upgradeInfo) {
        PrintErrorLine("App download url is too long (%zu bytes), not upgraded\n", len);
        return -1;
    }
    return read_text(o, "url", c->cmd.devUpgradeInfo.upgradeInfo) ? 0 : -1;
}

int parse_pic_upgrade(json_object* o, tMqttDevCtrlCmd* c)
{
    tMqttLogoPicUpgrade& s = c->cmd.logoPicUpgradeInfo;
    memset(&s, 0, sizeof s);
    json_object* arr = json_array_key(o, "picInfo");
    if (arr == nullptr) return -1;
    size_t n = json_object_array_length(arr);
    // An empty list also withdraws the pending logo sync request; -1 then means that there is
    // nothing to carry out.
    if (n == 0) {
        sys_state_set_req_logo_sync_flag(eOS_FALSE);
        return -1;
    }
    bool gotUrl = false;
    for (size_t i = 0; i < n; ++i) {
        json_object* e = json_object_array_get_idx(arr, i);
        if (e == nullptr) continue;
        // An entry of a type other than 2 is skipped; one without "type" is still used and leaves
        // s.type unchanged.
        if (json_object* type = json_key(e, "type")) {
            if (json_int(type) != 2) continue;
            s.type = 2;
        }
        if (json_object* sync = json_key(e, "syncVal")) {
            s.syncVal = static_cast<uint32_t>(json_int(sync));
            // A zero syncVal ends the scan at once and succeeds without a url; entries after it
            // are not looked at.
            if (s.syncVal == 0) return 0;
        }
        // Each usable entry overwrites the one before, so the last url is kept.
        if (read_text(e, "url", s.logoUpgradeInfo)) gotUrl = true;
    }
    return gotUrl ? 0 : -1;
}

int parse_clear_trouble(json_object* o, tMqttDevCtrlCmd* c)
{
    return read_int(o, "trouble", &c->cmd.trbClear.trouble) ? 0 : -1;
}

int parse_get_config(json_object* o, tMqttDevCtrlCmd* c)
{
    // Marks "no type given" with -1, since the cleared field would read as 0, a value that a
    // message can carry itself.
    if (!read_int(o, "configType", &c->cmd.devGetConfig.configType)) c->cmd.devGetConfig.configType = -1;
    return 0;
}

int parse_record(json_object* o, tMqttDevCtrlCmd* c)
{
    // Optional: without "cmd" the action stays 0, the same as an explicit 0.
    read_int(o, "cmd", &c->cmd.recordCmd.action);
    return 0;
}

int parse_huawei_scr(json_object* o, tMqttDevCtrlCmd* c)
{
    tDevHuaWeiScrCtrl& s = c->cmd.huaweiScrCmd;
    read_int(o, "scrId", &s.scrId);
    // Goes through a byte, so the value is cut to 0..255 before it is widened to the 32-bit enum.
    uint8_t cmd = 0;
    read_int(o, "cmd", &cmd);
    s.cmd = static_cast<eHuaWeiScreenCmdType>(cmd);
    return 0;
}

int parse_telnet(json_object* o, tMqttDevCtrlCmd* c)
{
    read_int(o, "cmd", &c->cmd.telnetCmd.cmd);
    return 0;
}

int parse_tt_msg(json_object* o, tMqttDevCtrlCmd* c)
{
    tTransparentTransmissionCmd& s = c->cmd.serialTransCmd;
    uint8_t resIndex = 0;
    read_int(o, "resIndex", &resIndex);
    s.resIndex = resIndex;
    read_int(o, "id", &s.id);
    if (json_object* msg = json_key(o, "msg")) {
        // A conversion result of zero or below becomes length 0. The message is still accepted, so
        // len must be checked before cmd is used.
        int n = covert_data_cmd(s.cmd, json_object_get_string(msg), sizeof s.cmd);
        s.len = n > 0 ? static_cast<uint32_t>(n) : 0;
    }
    return 0;
}

// "ElecClockMode": the first item of "items" only.
int ParseEleModeCtrl(json_object* o, tMqttDevCtrlCmd* c)
{
    tEleClockModeCtrl& s = c->cmd.eleClockModeCmd;
    memset(&s, 0, sizeof s);
    json_object* arr = json_array_key(o, "items");
    if (arr == nullptr) {
        PrintErrorLine("get eleClock mode array error\n");
        return -1;
    }
    // An empty list is accepted with cmdNum 0, so a return of 0 does not promise a mode; cmdNum
    // does.
    if (json_object_array_length(arr) == 0) return 0;
    s.cmdNum = 1;
    json_object* first = json_object_array_get_idx(arr, 0);
    if (!read_int(first, "mode", &s.eleClockMode.mode)) {
        PrintErrorLine("get eleClock Mode error\n");
        // Takes back the count set above, so that a record without a mode never claims one.
        s.cmdNum = 0;
        return -1;
    }
    // Optional; stays 0 when absent.
    read_int(first, "time", &s.eleClockMode.time);
    return 0;
}

int parse_magnetic_lock(json_object* o, tMqttDevCtrlCmd* c)
{
    read_int(o, "unlockAction", &c->cmd.magneticLockCmd.action);
    return 0;
}

int parse_reset(json_object* o, tMqttDevCtrlCmd* c)
{
    // The password sits one level down, in the "info" object; both keys are required, and each has
    // its own error line.
    json_object* info = json_key(o, "info");
    if (info == nullptr) {
        PrintErrorLine("get \"info\" error\n");
        return -1;
    }
    json_object* pwd = json_key(info, "password");
    if (pwd == nullptr) {
        PrintErrorLine("get \"password\" error\n");
        return -1;
    }
    json_copy_text(reinterpret_cast<char*>(c->cmd.restPasswdData.password), sizeof c->cmd.restPasswdData.password, pwd);
    return 0;
}

int parse_aux_dev(json_object* o, tMqttDevCtrlCmd* c)
{
    aux_dev_info_Typedef& s = c->cmd.AuxDevInfoCfg;
    // All four texts are required; reading stops at the first missing one.
    bool ok = read_text(o, "devname", s.devName) && read_text(o, "id", s.devId) && read_text(o, "version", s.version) &&
              read_text(o, "platform", s.platform);
    return ok ? 0 : -1;
}

int parse_apply_token(json_object*, tMqttDevCtrlCmd*)
{
    printf("Cnt received web login token request cmd\n");
    return 0;
}

// One row per kind. The parser must fill the union member that belongs to the row's type, as the
// members share storage and cmdType alone tells which one is valid.
struct CtrlKind {
    const char* name;
    eMqttDevCtrlType type;
    int (*parse)(json_object* obj, tMqttDevCtrlCmd* cmd);
};

// Names are compared exactly, including case. A new kind needs a row here, with parse_none when it
// has no keys.
const CtrlKind kKinds[] = {
    {"DeviceStateCtrl", eTMQTT_DEV_CTRL_TYPE_DEV_ST_CTRL, parse_dev_st},
    {"VideoChannelCtrl", eTMQTT_DEV_CTRL_TYPE_CHNNL_SWITCH, parse_chnnl},
    {"VolumeCtrl", eTMQTT_DEV_CTRL_TYPE_VOL_CTRL, parse_vol},
    {"IdentityAuthenticateResult", eTMQTT_DEV_CTRL_TYPE_IC_AUTH_RESULT, parse_ic_auth},
    {"GetStatus", eTMQTT_DEV_CTRL_TYPE_GET_STATUS, parse_none},
    {"BroadcastCtrl", eTMQTT_DEV_CTRL_TYPE_BRD_CTRL, parse_brd},
    {"IpCallCtrl", eTMQTT_DEV_CTRL_TYPE_IP_CALL_CMD, parse_ip_call},
    {"QrcodeResult", eTMQTT_DEV_CTRL_TYPE_QRCODE_INFO, parse_qrcode},
    {"RfDevCtrl", eTMQTT_DEV_CTRL_TYPE_RF_DEV_CTRL, ParseDevRfCtrl},
    {"BaseInfoRequest", eTMQTT_DEV_CTRL_TYPE_BASE_INFO_REQ, parse_none},
    {"DevUpgrade", eTMQTT_DEV_CTRL_TYPE_DEV_UPGRADE, parse_upgrade},
    {"PicUpgrade", eTMQTT_DEV_CTRL_TYPE_LOGO_PIC_UPGRADE, parse_pic_upgrade},
    {"CleanTrouble", eTMQTT_DEV_CTRL_TYPE_CLEAR_TROUBLE, parse_clear_trouble},
    {"GetConfig", eTMQTT_DEV_CTRL_TYPE_GET_DEV_CONFIG, parse_get_config},
    {"GetRfConfig", eTMQTT_DEV_CTRL_TYPE_GET_RF_CONFIG, parse_none},
    {"GetIcDataSyncValue", eTMQTT_DEV_CTRL_TYPE_GET_IC_SYNC_VALUE_CONFIG, parse_none},
    {"RecordCtrl", eTMQTT_DEV_CTRL_TYPE_RECORD_CTRL_CMD, parse_record},
    {"HuaWeiScrCtrl", eTMQTT_DEV_CTRL_TYPE_HUAWEI_SCREEN_CTRL_CMD, parse_huawei_scr},
    {"TelnetCtrl", eTMQTT_DEV_CTRL_TYPE_TELNET_CTRL, parse_telnet},
    {"TTMsg", eTMQTT_DEV_CTRL_TYPE_SERIAL_TRANSPARENT_TRANSMISSION_CMD, parse_tt_msg},
    {"ElecClockMode", eTMQTT_DEV_CTRL_TYPE_ELE_CLOCK_MODE_CTRL, ParseEleModeCtrl},
    {"MagneticLockCtrl", eTMQTT_DEV_CTRL_TYPE_MAGNETIC_LOCK_CTRL, parse_magnetic_lock},
    {"ReportAuxDev", eTMQTT_DEV_CTRL_TYPE_REPORT_AUX_DEV, parse_aux_dev},
    {"Reset", eTMQTT_DEV_CTRL_TYPE_RESET_PASSWORD, parse_reset},
    {"ApplyToken", eTMQTT_DEV_CTRL_TYPE_WEB_LOGIN_REQ, parse_apply_token},
};

// The "primative" text of a message, or nullptr after printing the error.
const char* primative_of(json_object* obj)
{
    // The returned text belongs to the JSON object and is valid only as long as that object lives.
    json_object* kind = json_key(obj, "primative");
    if (kind == nullptr) {
        PrintErrorLine("get primative obj error\n");
        return nullptr;
    }
    return json_object_get_string(kind);
}

}  // namespace

int ParseSrvDevCtrlMsg(const char* dataP, tMqttDevCtrlCmd* devCtrlCmdP)
{
    // Returns before the clearing, so a null text leaves the record as it was, unlike a null
    // object below.
    if (dataP == nullptr || devCtrlCmdP == nullptr) return -1;
    return json_with_parsed_text(dataP, [&](json_object* obj) { return ParseSrvDevCtrlObj(obj, devCtrlCmdP); });
}

int ParseSrvDevCtrlObj(json_object* obj, tMqttDevCtrlCmd* devCtrlCmdP)
{
    if (devCtrlCmdP == nullptr) return -1;
    // The parsers rely on this: masks are built with |=, absent keys count as 0 and texts start
    // out empty. It comes before the check of obj so that a failed parse does not leave an earlier
    // command behind.
    memset(devCtrlCmdP, 0, sizeof *devCtrlCmdP);
    if (obj == nullptr) return -1;
    int ret = -1;
    if (const char* kind = primative_of(obj)) {
        const CtrlKind* found = nullptr;
        for (const CtrlKind& k : kKinds) {
            // The scan does not stop at a match, so of two rows with the same name the later one
            // would win.
            if (strcmp(k.name, kind) == 0) found = &k;
        }
        if (found == nullptr) {
            PrintErrorLine("get unsupported  cmd:%s\n", kind);
        } else {
            // Set before the parser runs, so a record with a valid cmdType can still come with -1.
            devCtrlCmdP->cmdType = found->type;
            ret = found->parse(obj, devCtrlCmdP);
        }
    }
    return ret;
}

int ParseSrvDevCommCmdJson(const char* dataP)
{
    return json_with_parsed_text(dataP, ParseSrvDevCommCmdObj);
}

int ParseSrvDevCommCmdObj(json_object* obj)
{
    if (obj == nullptr) return -1;
    int ret = -1;
    if (const char* kind = primative_of(obj)) {
        // The name alone decides; no other key of the message is read.
        if (strcmp(kind, "TimeReSynchronization") == 0) {
            ret = 0;
        } else {
            PrintErrorLine("unspported command cmd:%s\n", kind);
        }
    }
    return ret;
}

int procSrvToDevCommCommandCmd()
{
    return 0;
}
