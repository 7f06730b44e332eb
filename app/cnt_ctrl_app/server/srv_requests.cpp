#include "app/cnt_ctrl_app/server/srv_requests.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/json_build.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_aux_dev.h"
#include "app/cnt_ctrl_app/store/state_links.h"
#include "app/cnt_ctrl_app/store/state_pwr_st.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr int LOGO_TYPE_CNT_PANEL = 2;  // eLOGO_TYPE_CNT_PANEL
constexpr uint8_t PWR_ST_CNT_OTHER_IDX = 32;

json_object* new_kind(const char* kind)
{
    json_object* root = json_object_new_object();
    return json_done(root, json_put_str(root, "primative", kind));
}

// A bounded text field (not always zero-terminated).
std::string field(const char* s, size_t n)
{
    return std::string(s, strnlen(s, n));
}

// Adds key: [obj], releasing obj when that fails.
bool put_one_item_array(json_object* root, const char* key, json_object* obj, bool objOk)
{
    json_object* arr = json_object_new_array();
    bool ok = json_append_if(arr, obj, objOk);
    return json_put_if(root, key, arr, ok);
}

// {"<idKey>": id, "period": ..., "power": ...} of power-statistics entry idx.
json_object* power_entry(const char* idKey, int id, uint8_t idx)
{
    json_object* e = json_object_new_object();
    bool ok = json_put_int(e, idKey, id) && json_put_int(e, "period", sys_state_get_dev_hr_st_period(idx)) &&
              json_put_int(e, "power", sys_state_get_dev_hr_st_val(idx));
    return json_done(e, ok);
}

}  // namespace

json_object* GenDevRequestQrcodeJson()
{
    return new_kind("QrcodeRequest");
}

json_object* GenDevUserFeedbackInfoJson(tUserFeedback feedback)
{
    json_object* root = new_kind("UserFeedback");
    bool ok = json_put_int(root, "prjValue", feedback.prjValue) && json_put_int(root, "audValue", feedback.audValue) &&
              json_put_int(root, "pcValue", feedback.pcValue) && json_put_int(root, "centValue", feedback.centValue);
    return json_done(root, ok);
}

json_object* GenDevReqIpTalkJson(int reqCmd)
{
    json_object* root = new_kind("IpCallRequest");
    return json_done(root, json_put_int(root, "action", reqCmd));
}

json_object* GenGpioStatJson()
{
    json_object* root = new_kind("ExtIoState");
    json_object* actions = root != nullptr ? json_object_new_array() : nullptr;
    bool ok = actions != nullptr;
    if (ok && sys_cfg_get_ext_io_cfg_flag() != 0) {
        json_object* io = json_object_new_object();
        bool ioOk = json_put_int(io, "id", 0) && json_put_int(io, "state", sys_state_get_ext_lock_state());
        ok = json_append_if(actions, io, ioOk);
    }
    ok = json_put_if(root, "actions", actions, ok);
    return json_done_print(root, ok, "GenGpioStatJson:%s\r\n");
}

json_object* GenDevLogoPicSyncResultJson(int result)
{
    json_object* root = new_kind("ConfigSyncResult");
    json_object* item = json_object_new_object();
    bool itemOk = json_put_int(item, "type", LOGO_TYPE_CNT_PANEL) && json_put_int(item, "syncResult", result);
    return json_done(root, root != nullptr && put_one_item_array(root, "syncResult", item, itemOk));
}

json_object* GenDevLogoPicSyncInfoJson()
{
    json_object* root = new_kind("ConfigSyncInfo");
    json_object* item = json_object_new_object();
    bool itemOk =
        json_put_int(item, "type", LOGO_TYPE_CNT_PANEL) && json_put_int(item, "syncVal", getPanelLogoSyncValue());
    return json_done(root, root != nullptr && put_one_item_array(root, "syncInfo", item, itemOk));
}

json_object* GenDevPowerReportJson()
{
    json_object* root = new_kind("DevicePowerReport");
    bool ok = json_put_int(root, "idx", sys_state_get_cnt_pwr_st_idx()) &&
              json_put_int(root, "period", sys_state_get_cnt_pwr_st_period());
    const uint8_t otherIdx[3] = {0, 1, PWR_ST_CNT_OTHER_IDX};
    json_object* other = ok ? json_object_new_array() : nullptr;
    ok = ok && other != nullptr;
    for (int type = 0; ok && type < 3; ++type) ok = json_append(other, power_entry("type", type, otherIdx[type]));
    ok = json_put_if(root, "other", other, ok);
    json_object* rf = ok ? json_object_new_array() : nullptr;
    ok = ok && rf != nullptr;
    for (uint8_t id = 2; ok && id < 32; ++id) ok = json_append(rf, power_entry("id", id, id));
    ok = json_put_if(root, "rf", rf, ok);
    return json_done(root, ok);
}

json_object* GenDevIcAuthReqJson(uint8_t type, uint8_t msgLen, const uint8_t* dataP)
{
    size_t n = msgLen == 255 ? 254 : msgLen;
    if (dataP == nullptr) n = 0;
    std::string info = n != 0 ? field(reinterpret_cast<const char*>(dataP), n) : std::string();
    printf("get to ic auth authInfo:%s\r\n", info.c_str());
    json_object* root = new_kind("IdentityAuthenticateRequest");
    bool ok = json_put_int(root, "authType", type) && json_put_str(root, "authInfo", info.c_str());
    return json_done_print(root, ok, "get to ic auth json:%s\r\n");
}

json_object* GenDevBaseInfoJson(tMqttDevBaseInfo baseInfo)
{
    json_object* root = new_kind("BaseInfoReport");
    bool ok = json_put_str(root, "id", central_ctrl_get_dev_id()) &&
              json_put_str(root, "version", field(baseInfo.versionNum, sizeof baseInfo.versionNum).c_str()) &&
              json_put_str(root, "platform", field(baseInfo.platform, sizeof baseInfo.platform).c_str()) &&
              json_put_str(root, "devname", field(baseInfo.devName, sizeof baseInfo.devName).c_str());
    const tDevFunctionInfo& f = baseInfo.function;
    const struct {
        const char* key;
        uint32_t value;
    } functions[] = {
        {"extDevCtrl", f.extDevCtrl},
        {"audioRcv", f.audioRcv},
        {"videoRcv", f.videoRcv},
        {"audioPush", f.audioPush},
        {"videoPush", f.videoPush},
        {"liveClass", f.liveClass},
        {"rfDevCtrl", f.rfDevCtrl},
        {"doubleClass", f.doubleClass},
        {"scene", f.scene},
        {"elecClockCtrl", f.elecClockCtrl},
        {"pictureBroadcast", f.pictureBroadcast},
        {"rf32Channel", f.rf32Channel},
        {"webRtcAudio", f.webRtcAudio},
        {"webRtcVideo", f.webRtcVideo},
    };
    json_object* fn = ok ? json_object_new_object() : nullptr;
    ok = ok && fn != nullptr;
    for (const auto& it : functions) {
        if (!ok) break;
        ok = json_put_int(fn, it.key, it.value);
    }
    ok = json_put_if(root, "function", fn, ok);
    return json_done(root, ok);
}

json_object* GenAuxDevInfoJson()
{
    json_object* root = new_kind("AuxDevReport");
    json_object* devs = root != nullptr ? json_object_new_array() : nullptr;
    bool ok = devs != nullptr;
    for (uint8_t idx = 0; ok && idx < CNT_AUX_DEV_MAX; ++idx) {
        aux_dev_info_Typedef info;
        {
            auto g = cnt_get_aux_dev_info_by_idx(idx);
            if (!g) continue;
            info = *g;
        }
        json_object* dev = json_object_new_object();
        bool devOk = json_put_str(dev, "devname", field(info.devName, sizeof info.devName).c_str()) &&
                     json_put_str(dev, "id", field(info.devId, sizeof info.devId).c_str()) &&
                     json_put_str(dev, "version", field(info.version, sizeof info.version).c_str()) &&
                     json_put_str(dev, "platform", field(info.platform, sizeof info.platform).c_str());
        ok = json_append_if(devs, dev, devOk);
    }
    ok = json_put_if(root, "auxDevs", devs, ok);
    return json_done_print(root, ok, "gen aux devs info json:%s\n");
}

json_object* GenDevNotifyReportJson(tDevNotifyReport notifyData)
{
    json_object* root = new_kind("ReportDevNotify");
    bool ok = json_put_int(root, "type", notifyData.type);
    if (ok && notifyData.timeValueP != nullptr) ok = json_put_int(root, "time", *notifyData.timeValueP);
    if (ok && notifyData.cancelFlagP != nullptr) ok = json_put_bool(root, "cancel", *notifyData.cancelFlagP != 0);
    const std::string text = field(notifyData.text, sizeof notifyData.text);
    if (ok && !text.empty()) ok = json_put_str(root, "text", text.c_str());
    return json_done_print(root, ok, "get device notify report json:%s\n");
}

json_object* GenDevStartTypeCfgJson(const central_ctrl_cfg* cfg)
{
    bool panel = true;
    bool insertCard = false;
    bool swipeCard = true;
    const bool offlinePanel = IsDevOnLine() != eOS_TRUE && sys_cfg_get_sys_offline_panel_power_on_disble() == 0;
    if (!offlinePanel && cfg != nullptr) {
        switch (cfg->system_cfg >> 4) {
        case CNT_SYS_PWR_OPT_TYPE_FLASH_IC:
            panel = false;
            break;
        case CNT_SYS_PWR_OPT_TYPE_INSERT_IC:
            panel = false;
            insertCard = true;
            swipeCard = false;
            break;
        default:
            break;
        }
    }
    json_object* root = new_kind("DeviceStartType");
    bool ok = json_put_bool(root, "panel", panel) && json_put_bool(root, "insertCard", insertCard) &&
              json_put_bool(root, "swipeCard", swipeCard) && json_put_bool(root, "revScanCode", true) &&
              json_put_bool(root, "faceIdentify", false);
    return json_done(root, ok);
}

json_object* GenSyncValueReportJson(tSyncValueInfo info)
{
    json_object* root = new_kind("SyncValueReport");
    bool ok = json_put_bool(root, "all", info.all != 0) && json_put_int(root, "openAPIAccount", info.openAPIAccount);
    return json_done(root, ok);
}

json_object* GenDevNetInfoCfgJson(net_param cfg)
{
    json_object* root = new_kind("ServerInfoConfig");
    return json_done(root, json_put_str(root, "ip", ipv4_text(cfg.server).c_str()));
}

json_object* GenPicUpgradeCfgJson()
{
    tMqttLogoPicUpgrade pic;
    {
        auto g = sys_state_get_pic_upgrade_config();
        pic = *g;
    }
    json_object* root = new_kind("PicUpgrade");
    json_object* item = json_object_new_object();
    bool itemOk = json_put_int(item, "type", pic.type) &&
                  json_put_str(item, "url", field(pic.logoUpgradeInfo, sizeof pic.logoUpgradeInfo).c_str()) &&
                  json_put_int(item, "syncVal", pic.syncVal);
    bool ok = root != nullptr && put_one_item_array(root, "picInfo", item, itemOk);
    return json_done_print(root, ok, "pic upgrade cfg json:%s\r\n");
}

json_object* GenTransparentTransmissionResponseJson(const tTransparentTransmissionCmd* responseP)
{
    if (responseP == nullptr) return nullptr;
    uint32_t len = responseP->len;
    if (len > TT_MSG_MAX_BYTES) {
        PrintErrorLine("transparent transmission response of %u bytes, the first %u go\n", len, TT_MSG_MAX_BYTES);
        len = TT_MSG_MAX_BYTES;
    }
    static const char HEX[] = "0123456789ABCDEF";
    std::string msg;
    msg.reserve(len * 2);
    for (uint32_t i = 0; i < len; ++i) {
        msg += HEX[responseP->cmd[i] >> 4];
        msg += HEX[responseP->cmd[i] & 0x0F];
    }
    json_object* root = new_kind("TTMsg");
    bool ok = json_put_int(root, "id", responseP->id) && json_put_int(root, "resIndex", responseP->resIndex) &&
              json_put_str(root, "msg", msg.c_str());
    return json_done(root, ok);
}
