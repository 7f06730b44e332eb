#include "app/cnt_ctrl_app/core/srv_settings.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/logo_worker.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_send.h"
#include "app/cnt_ctrl_app/lan/srv_announce.h"
#include "app/cnt_ctrl_app/server/json_read.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"
#include "app/cnt_ctrl_app/store/state_links.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "lib/md5sum/tarvo_md5sum.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

constexpr unsigned TRB_SHOT_TYPES = 6;
constexpr size_t CFG_NAME_MAX = 31;
constexpr unsigned char TOKEN_BUF_LEN = 50;

// Length of the longest prefix of s (n bytes) within max bytes that ends on
// a whole UTF-8 character.
size_t utf8_cut(const char* s, size_t n, size_t max)
{
    if (n <= max) return n;
    size_t cut = max;
    while (cut > 0 && (static_cast<uint8_t>(s[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

// The same for GB2312 text: a byte from 0x80 up begins a two-byte character.
size_t gb_cut(const char* s, size_t n, size_t max)
{
    size_t i = 0;
    while (i < n) {
        const size_t step = static_cast<uint8_t>(s[i]) >= 0x80 ? 2 : 1;
        if (i + step > max || i + step > n) break;
        i += step;
    }
    return i;
}

// Copies a UTF-8 text into a zeroed field, at most CFG_NAME_MAX bytes.
void copy_name(char* dst, json_object* v)
{
    const char* s = json_object_get_string(v);
    const size_t n = utf8_cut(s, strlen(s), CFG_NAME_MAX);
    memcpy(dst, s, n);
}

void recorder_cfg_saved(cnt_rec_dev_cfg* rec)
{
    save_sys_third_rec_cfg(rec);
    ResetAnnounceTimerCnt();
    CntCtrlSendPanelAdvCfgToToPanel();
}

// "RecorderCfg" with its "config": every member must be there.
void set_recorder_cfg(json_object* config, uint32_t syncVal)
{
    cnt_rec_dev_cfg rec{};
    rec.syncVal = syncVal;
    json_object* v = json_key(config, "rec_type");
    if (v == nullptr) return;
    const char* utf = json_object_get_string(v);
    char gb[33] = {};
    utf2gb(utf, strlen(utf), gb, 32);
    memcpy(rec.rec_type, gb, gb_cut(gb, strlen(gb), CFG_NAME_MAX));

    struct CmdMember {
        const char* key;
        uint8_t* slot;
    };
    const CmdMember cmds[] = {{"cmd_open", rec.cmd_open}, {"cmd_close", rec.cmd_close}, {"cmd_start", rec.cmd_start},
                              {"cmd_stop", rec.cmd_stop}, {"cmd_pause", rec.cmd_pause}, {"cmd_resume", rec.cmd_resume}};
    for (const CmdMember& c : cmds) {
        v = json_key(config, c.key);
        if (v == nullptr) return;
        covert_rec_cmd(c.slot, json_object_get_string(v));
    }

    struct ByteMember {
        const char* key;
        uint8_t* field;
    };
    const ByteMember bytes[] = {{"recenflag", &rec.recEnFlag}, {"check_bit", &rec.check_bit},
                                {"stop_bit", &rec.stop_bit},   {"data_bit", &rec.data_bit},
                                {"baud_rate", &rec.baud_rate}, {"pwrlinkage", &rec.pwrLinkage}};
    for (const ByteMember& b : bytes) {
        v = json_key(config, b.key);
        if (v == nullptr) return;
        *b.field = static_cast<uint8_t>(json_int(v));
    }
    recorder_cfg_saved(&rec);
}

// "Airmodel" with its "config": the four names must be there.
void set_air_model_cfg(json_object* config, uint32_t syncVal)
{
    tRfAirModelCfg cfg{};
    cfg.syncVal = static_cast<int32_t>(syncVal);
    char* names[] = {cfg.airModelName1, cfg.airModelName2, cfg.airModelName3, cfg.airModelName4};
    const char* keys[] = {"air_model1", "air_model2", "air_model3", "air_model4"};
    for (size_t i = 0; i < 4; ++i) {
        json_object* v = json_key(config, keys[i]);
        if (v == nullptr) return;
        copy_name(names[i], v);
    }
    save_rf_air_model_name_cfg(&cfg);
}

void apply_common_cfg(json_object* root)
{
    json_object* type = json_key(root, "configType");
    if (type == nullptr) {
        PrintErrorLine("No config type in function:%s\n", "proc_srv_set_common_cfg");
        return;
    }
    json_object* sync = json_key(root, "syncval");
    if (sync == nullptr) {
        PrintErrorLine("No sync vale in function:%s\n", "proc_srv_set_common_cfg");
        return;
    }
    const std::string kind = json_object_get_string(type);
    const uint32_t syncVal = static_cast<uint32_t>(json_int(sync));
    json_object* config = json_key(root, "config");
    if (config == nullptr) {
        // Only the recorder's record is emptied by a missing "config".
        if (kind == "RecorderCfg") {
            cnt_rec_dev_cfg rec{};
            rec.syncVal = syncVal;
            recorder_cfg_saved(&rec);
        }
        return;
    }
    if (kind == "RecorderCfg") {
        set_recorder_cfg(config, syncVal);
    } else if (kind == "Airmodel") {
        set_air_model_cfg(config, syncVal);
    }
}

}  // namespace

void proc_srv_cnt_trb_shot_set(uint32_t mask)
{
    struct TrbLed {
        unsigned bit;
        int led;
    };
    static const TrbLed kLeds[] = {{eCNT_TRB_SHOT_TYPE_CNT, LED_CNT_TRB_CNT},
                                   {eCNT_TRB_SHOT_TYPE_PC, LED_CNT_TRB_PC},
                                   {eCNT_TRB_SHOT_TYPE_PRJ, LED_CNT_TRB_PRJ},
                                   {eCNT_TRB_SHOT_TYPE_AUD, LED_CNT_TRB_AUD}};
    for (const TrbLed& l : kLeds) {
        if ((mask >> l.bit) & 1U) cnt_mgmr().procs.CntCtrlSetLed(l.led, 0);
    }
    const uint32_t old = sys_state_get_cnt_trb_st();
    uint32_t st = old;
    for (unsigned bit = 0; bit < TRB_SHOT_TYPES; ++bit) {
        if ((mask >> bit) & 1U) st &= ~(1U << bit);
    }
    if (st != old) save_sys_cnt_trouble_state(static_cast<int32_t>(st));
    sys_state_set_cnt_trb_st(st);
}

void procLogoPicUpgrade(const tSvcLogoUpgradeMsg& req)
{
    if (IsPanelFwUpgradeTaskActive() == eOS_TRUE) {
        // The tick asks the server again once the push is over.
        sys_state_set_req_logo_sync_flag(eOS_TRUE);
        return;
    }
    if (req.type != eLOGO_TYPE_CNT_PANEL) return;
    tMqttLogoPicUpgrade rec{};
    memcpy(rec.logoUpgradeInfo, req.info, sizeof rec.logoUpgradeInfo);
    rec.syncVal = req.syncVal;
    rec.type = req.type;
    LogoWorkerSubmit(rec);
}

void CntProcWebLoginReq()
{
    const time_t now = sys_clock().wall_s();
    char timeText[24];
    snprintf(timeText, sizeof timeText, "%ld", static_cast<long>(now));
    printf("Proc web login req cmd\n");
    std::string key;
    if (secret_get("web_login_key", &key) != 0 || key.empty()) {
        PrintErrorLine("web_login_key is missing in the secrets file, no web login token\n");
        return;
    }
    char token[TOKEN_BUF_LEN] = {};
    if (getTarvoStrMd5Sum(key.c_str(), timeText, token, sizeof token) != 0) return;
    PubWebLoginPwdTokenToServer(token, now);
}

void proc_huawei_screen_cfg(uint32_t len, const uint8_t* dataP)
{
    huaWeiScreenCfgInfo_t cfg;
    if (dataP == nullptr || len < sizeof cfg) {
        PrintErrorLine("The huawei screen config is invalid!!!\n");
        return;
    }
    memcpy(&cfg, dataP, sizeof cfg);
    // The password is never printed.
    printf("huawei screen cfg: isPwrCtrl:%d, userName:%.*s, screenNum:%d\n", cfg.isPwrCtrl,
           static_cast<int>(strnlen(cfg.userName, sizeof cfg.userName)), cfg.userName, cfg.screenNum);
    for (unsigned i = 0; i < cfg.screenNum && i < sizeof cfg.otherCfg / sizeof cfg.otherCfg[0]; ++i) {
        printf("otherCfg:scrId:%d, isCtrl:%d, ip:%x\n", cfg.otherCfg[i].scrId, cfg.otherCfg[i].isCtrl,
               static_cast<unsigned>(cfg.otherCfg[i].ip));
    }
    save_huawei_screen_cfg(dataP);
    PubHuaWeiScreenCfgToServer();
}

void proc_srv_set_common_cfg(const uint8_t* dataP, uint32_t len)
{
    // Read within its length: the text need not end with a zero byte.
    const char* text = reinterpret_cast<const char*>(dataP);
    json_object* root = dataP != nullptr ? json_parse_text(std::string(text, strnlen(text, len)).c_str()) : nullptr;
    if (root == nullptr) {
        PrintErrorLine("can't get parsed json object in function:%s\n", "proc_srv_set_common_cfg");
        return;
    }
    apply_common_cfg(root);
    json_object_put(root);
}

void proc_third_aud_dev_cfg(uint32_t len, const uint8_t* dataP)
{
    third_aud_dev_cfg cfg;
    if (dataP == nullptr || len != sizeof cfg) {
        PrintErrorLine("Tht system third audio dev config is invalid!!!\n");
        return;
    }
    memcpy(&cfg, dataP, sizeof cfg);
    save_third_aud_dev_cfg(&cfg);
    CntCtrlSendPanelAdvCfgToToPanel();
    for (uint8_t dev : {static_cast<uint8_t>(eTHIRD_AUD_DEV_MAIN), static_cast<uint8_t>(eTHIRD_AUD_DEV_MIC)}) {
        if (sys_get_third_aud_ctrl_enable(dev) == 0) sys_reset_third_aud_stat(dev);
    }
}
