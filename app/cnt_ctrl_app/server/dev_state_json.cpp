#include "app/cnt_ctrl_app/server/dev_state_json.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/json_build.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/brd_session_info.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/env_para_rep.h"
#include "app/cnt_ctrl_app/store/module_bus_table.h"
#include "app/cnt_ctrl_app/store/state_86box.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "app/cnt_ctrl_app/store/state_links.h"
#include "app/cnt_ctrl_app/store/state_mgmr_values.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr uint8_t TRB_PRJ = 0x02;
constexpr uint8_t TRB_HDBT_PRJ = 0x04;
constexpr unsigned RF_REP_FIRST_ID = 2;
constexpr uint8_t RF_CTRL_ONLINE_BIT = 0x40;

// GB2312 text of at most inlen bytes (up to its zero) to UTF-8 in out (zeroed,
// outlen bytes, the last one kept 0).
void gb_to_utf(const char* in, size_t inlen, char* out, size_t outlen)
{
    memset(out, 0, outlen);
    gb2utf(in, strnlen(in, inlen), out, outlen - 1);
    out[outlen - 1] = '\0';
}

bool put_head(json_object* root)
{
    char name[33];
    {
        char raw[32];
        {
            auto n = sys_cfg_get_dev_name();
            memcpy(raw, n.get(), sizeof raw);
        }
        gb_to_utf(raw, sizeof raw, name, sizeof name);
    }
    return json_put_str(root, "primative", "DevStatusUpdate") && json_put_str(root, "name", name) &&
           json_put_int(root, "mode", GetSrvSearchMode());
}

int sys_state_value()
{
    if (central_ctrl_get_sys_enable_stat() == 0) return 2;
    return sys_state_get_sys_power() == eOS_TRUE ? 1 : 0;
}

int error_code_value()
{
    uint8_t flags = sys_state_get_trouble_flags();
    if (sys_cfg_get_prj_alarm_dis_flag() != 0) flags &= static_cast<uint8_t>(~(TRB_PRJ | TRB_HDBT_PRJ));
    int classType = sys_cfg_get_class_type();
    if (sys_cfg_get_prj2_ctrl_intf_type() != 0 || classType == 1 || classType == 2) {
        flags &= static_cast<uint8_t>(~TRB_HDBT_PRJ);
    }
    return flags;
}

// "state", "errorCode", "troubleReport".
bool put_sys_power(json_object* root)
{
    return json_put_int(root, "state", sys_state_value()) && json_put_int(root, "errorCode", error_code_value()) &&
           json_put_int(root, "troubleReport", sys_state_get_cnt_trb_st());
}

// The broadcast keys, and the session keys while a session exists.
bool put_broadcast(json_object* root)
{
    uint16_t sesId = sys_state_get_brd_ses_id();
    int brdState = 0;
    if (sesId != 0) brdState = sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST ? 1 : 2;
    bool ok = json_put_int(root, "broadcastId", sesId) &&
              json_put_int(root, "broadcastVol", sys_state_get_cur_brd_vol()) &&
              json_put_int(root, "broadcastState", brdState);
    if (!ok || sesId == 0) return ok;

    char rawTask[128];
    char rawFile[128];
    stream_descr_info_t info;
    CopyBrdSessionInfo(&info);
    memcpy(rawTask, info.sessName, sizeof rawTask);
    memcpy(rawFile, info.fileName, sizeof rawFile);
    char taskName[128];
    char fileName[128];
    gb_to_utf(rawTask, sizeof rawTask, taskName, sizeof taskName);
    gb_to_utf(rawFile, sizeof rawFile, fileName, sizeof fileName);
    return json_put_int(root, "sessionID", sesId) && json_put_int(root, "taskType", sys_state_get_brd_ses_type()) &&
           json_put_str(root, "taskName", taskName) && json_put_str(root, "fileName", fileName);
}

bool hdbt_projector_present()
{
    if (GetCntArchType() == CNT_ARCH_TYPE_QM_XX) return false;
    auto cfg = sys_cfg_get_hdbt_cfg();
    return cfg->projector_type[0] != 0;
}

bool screen_present()
{
    auto adv = sys_cfg_get_adv_cfg();
    return adv->output1Type == 0;
}

bool put_hdbt_projector(json_object* cc)
{
    if (!hdbt_projector_present()) return true;
    return json_put_int(cc, "projector1State", sys_state_get_hdbt_project_state()) &&
           json_put_int(cc, "projector1lampState", sys_state_get_hdbt_proj_lamp());
}

bool put_screen(json_object* cc)
{
    if (!screen_present()) return true;
    json_object* arr = json_object_new_array();
    json_object* scr = json_object_new_object();
    bool ok = json_put_int(scr, "id", 0) && json_put_int(scr, "state", sys_state_get_screen_state());
    ok = json_append_if(arr, scr, ok);
    return json_put_if(cc, "screenState", arr, ok);
}

bool put_ext_power(json_object* cc)
{
    uint8_t iface;
    {
        auto p = sys_cfg_get_power_interface_cfg();
        iface = p->extendPowerInterface;
    }
    int v = 2;
    if (iface == 1) v = sys_state_get_extend_dev_power(0) == eOS_TRUE ? 1 : 0;
    return json_put_int(cc, "extPowerState", v);
}

bool put_main_audio(json_object* cc)
{
    return json_put_int(cc, "pcState", sys_state_get_cnt_local_pc_state()) &&
           json_put_int(cc, "micState", sys_state_get_mic_state()) &&
           json_put_int(cc, "mainAudMute", sys_state_get_mute()) &&
           json_put_int(cc, "micAudVol", sys_state_get_mic_vol()) &&
           json_put_int(cc, "mainAudVol", sys_state_get_audio_vol()) &&
           json_put_int(cc, "audioSource", sys_state_get_cur_audio());
}

bool put_ip_call(json_object* cc)
{
    int v = sys_state_get_cnt_ip_talk_st();
    if (IsCntSupportIpTalk() == eOS_TRUE) v += 0x80;
    return json_put_int(cc, "ipCall", v);
}

// *added is set when the card keys went in.
bool put_auth(json_object* cc, bool* added)
{
    char cardId[32] = {};
    *added = false;
    if (!sys_state_get_ic_auth_card_id(cardId, sizeof cardId)) return true;
    *added = true;
    return json_put_int(cc, "authType", 1) && json_put_str(cc, "authInfo", cardId);
}

bool put_rf_devs(json_object* cc)
{
    tRfDevByteArray status;
    tRfDevByteArray ctrl;
    {
        auto s = sys_state_get_rf_dev_status();
        memcpy(status, *s, sizeof status);
    }
    {
        auto c = sys_state_get_rf_dev_ctrl();
        memcpy(ctrl, *c, sizeof ctrl);
    }
    uint32_t online = sys_state_get_rf_dev_online_status();
    json_object* arr = json_object_new_array();
    bool ok = arr != nullptr;
    for (unsigned id = RF_REP_FIRST_ID; ok && id < CNT_RF_DEV_MAX; ++id) {
        int state = status[id];
        if ((online >> id) & 1u) state |= ctrl[id] & RF_CTRL_ONLINE_BIT;
        json_object* dev = json_object_new_object();
        ok = json_append_if(
            arr, dev,
            json_put_int(dev, "id", id) && json_put_int(dev, "state", state) && json_put_int(dev, "command", ctrl[id]));
    }
    return json_put_if(cc, "rfDevState", arr, ok);
}

// Temperature and humidity: the RS485 sensors when they report either, else
// the wall boxes' average, else 0.
bool put_temperature(json_object* root, const tThirdPartyEnvParaDevRepInfo& rep)
{
    int64_t t = 0;
    int64_t h = 0;
    if (rep.infoValidF & (eMODULE_BUS_SENSOR_TYPE_TEMPERARURE | eMODULE_BUS_SENSOR_TYPE_HUMIDTIY)) {
        t = rep.temperatureValue;
        h = rep.humidityValue;
    } else {
        uint16_t bt = 0;
        uint16_t bh = 0;
        uint32_t illu = 0;
        if (GetCentDevTemperatureAndHumidity(&bt, &bh, &illu) == 0) {
            t = bt;
            h = bh;
        }
    }
    return json_put_int(root, "temperature", t) && json_put_int(root, "humidity", h);
}

bool put_env(json_object* root, const tThirdPartyEnvParaDevRepInfo& rep, bool withPm10)
{
    struct Item {
        const char* key;
        uint32_t bit;
        uint32_t value;
    };
    const Item items[] = {
        {"light", eMODULE_BUS_SENSOR_TYPE_ILLU, rep.illuValue},
        {"pm2dot5", eMODULE_BUS_SENSOR_TYPE_PM25, rep.pm25Value},
        {"co2", eMODULE_BUS_SENSOR_TYPE_CO2, rep.co2Value},
        {"noise", eMODULE_BUS_SENSOR_TYPE_NOISE, rep.noiseValue},
        {"tvoc", eMODULE_BUS_SENSOR_TYPE_TVOC, rep.tvocValue},
        {"ch2o", eMODULE_BUS_SENSOR_TYPE_CH2O, rep.ch2oValue},
        {"pm10", eMODULE_BUS_SENSOR_TYPE_PM10, rep.pm10Value},
    };
    json_object* env = json_object_new_object();
    bool ok = env != nullptr;
    for (const Item& it : items) {
        if (!ok) break;
        if (!withPm10 && it.bit == eMODULE_BUS_SENSOR_TYPE_PM10) continue;
        ok = json_put_int(env, it.key, (rep.infoValidF & it.bit) ? it.value : 0);
    }
    return json_put_if(root, "env", env, ok);
}

bool put_env_para(json_object* root, bool withPm10)
{
    const tThirdPartyEnvParaDevRepInfo rep = sys_state_get_third_party_env_para_rep_info();
    return put_temperature(root, rep) && put_env(root, rep, withPm10);
}

// Optional part: a null value leaves the key out.
bool put_charge_stub(json_object* root)
{
    json_object* stub = GenChargeStubStJson();
    return stub == nullptr || json_put(root, "micChargeStub", stub);
}

bool put_microphones(json_object* root)
{
    return json_put(root, "onlineMicphone", GenMicphoneStJson());
}

bool put_shield(json_object* root)
{
    return json_put_int(root, "shieldDeviceState", sys_cfg_get_shield_device_state());
}

int ele_clock_state_value()
{
    if (sys_cfg_get_ele_clock_cfg_disable_flag() != 0) return 0;
    return sys_cfg_get_ele_clock_state();
}

bool put_record(json_object* root)
{
    json_object* rec = json_object_new_object();
    if (!json_put_int(rec, "state", sys_state_get_record_state())) {
        json_object_put(rec);
        return false;
    }
    return json_put(root, "recordInfo", rec);
}

}  // namespace

json_object* GenChargeStubStJson()
{
    ChargeStubInfo st;
    {
        auto g = sys_state_get_charge_stub_st();
        st = *g;
    }
    if (st.micStubSt == 0 && st.micStubId == 0) return nullptr;

    const char* devSt = "online";
    if (st.micStubSt == 0) {
        devSt = "offline";
    } else if (st.micStubSt == 2) {
        devSt = "lock";
    } else if (st.micStubSt == 3) {
        devSt = "unlock";
    }
    json_object* obj = json_object_new_object();
    bool ok = json_put_str(obj, "devSt", devSt);
    if (ok && st.micStubSt != 0) ok = json_put_int(obj, "micAlarmState", sys_state_get_mic_alarm_act_flag());
    char id[16];
    snprintf(id, sizeof id, "%u", st.micStubId);
    ok = ok && json_put_str(obj, "id", id) && json_put_int(obj, "type", st.micStubType) &&
         json_put_int(obj, "number", sys_cfg_get_mic_num());
    json_object* slots = ok ? json_object_new_array() : nullptr;
    ok = ok && slots != nullptr;
    for (int i = 0; ok && i < 2; ++i) {
        json_object* slot = json_object_new_object();
        ok = json_append_if(slots, slot, json_put_int(slot, "id", i) && json_put_int(slot, "status", st.micSlotSt[i]));
    }
    return json_done(obj, json_put_if(obj, "slot", slots, ok));
}

json_object* GenMicphoneStJson()
{
    ChargeStubInfo st;
    {
        auto g = sys_state_get_charge_stub_st();
        st = *g;
    }
    json_object* arr = json_object_new_array();
    bool ok = arr != nullptr;
    for (int i = 0; ok && i < 4; ++i) {
        const MicStInfo& m = st.micSt[i];
        if (m.micOnlineSt != eMIC_CUR_STATE_CHARGING && m.micOnlineSt != eMIC_CUR_STATE_USING) continue;
        char name[8];
        char id[16];
        snprintf(name, sizeof name, "mic%d", i);
        snprintf(id, sizeof id, "%u", m.micId);
        json_object* mic = json_object_new_object();
        bool micOk = json_put_str(mic, "name", name) &&
                     json_put_str(mic, "devSt", m.micOnlineSt == eMIC_CUR_STATE_CHARGING ? "charging" : "using") &&
                     json_put_str(mic, "id", id) && json_put_int(mic, "chargeVal", m.micChargeval) &&
                     json_put_int(mic, "chargeCnt", m.micChargeCnt) && json_put_int(mic, "type", m.micType);
        ok = json_append_if(arr, mic, micOk);
    }
    return json_done(arr, ok);
}

json_object* GenEleClockStateJson()
{
    tEleClockMode mode;
    {
        auto g = sys_state_get_ele_clock_mode();
        mode = *g;
    }
    json_object* arr = json_object_new_array();
    json_object* clk = json_object_new_object();
    bool ok = json_put_str(clk, "id", "") && json_put_int(clk, "state", ele_clock_state_value()) &&
              json_put_int(clk, "mode", mode.mode) && json_put_int(clk, "time", mode.time);
    return json_done(arr, json_append_if(arr, clk, ok));
}

json_object* GenDevStKeepAliveToSrvJson()
{
    json_object* root = json_object_new_object();
    bool ok = put_head(root) && json_put_int(root, "state", sys_state_value()) && put_broadcast(root);
    if (ok) {
        char qr[MGMR_QRCODE_LEN + 1];
        sys_state_get_qrcode(qr, sizeof qr);
        ok = json_put_str(root, "qrcodeUrl", qr) && json_put_int(root, "errorCode", error_code_value()) &&
             json_put_int(root, "troubleReport", sys_state_get_cnt_trb_st());
    }
    if (ok) {
        json_object* cc = json_object_new_object();
        bool authAdded = false;
        bool ccOk = cc != nullptr && json_put_int(cc, "previewChannel", sys_state_get_cur_cnt_mon()) &&
                    json_put_int(cc, "projectorChannel", sys_state_get_cur_proj()) &&
                    json_put_int(cc, "projectorState", sys_state_get_project_state()) &&
                    json_put_int(cc, "lampState", sys_state_get_proj_lamp()) && put_hdbt_projector(cc) &&
                    put_screen(cc) && put_ext_power(cc) && put_main_audio(cc) && put_ip_call(cc) &&
                    put_auth(cc, &authAdded) && put_rf_devs(cc);
        ok = json_put_if(root, "centrolController", cc, ccOk);
    }
    ok = ok && put_env_para(root, true) && put_charge_stub(root) && put_microphones(root) && put_shield(root) &&
         json_put_int(root, "elecClockState", ele_clock_state_value()) && put_record(root) &&
         json_put_int(root, "telnetEnable", sys_state_get_sys_telnet_ctrl()) &&
         json_put_int(root, "connectForSniffer", sys_state_get_connect_for_sniffer_flag()) &&
         json_put(root, "elecClockStateList", GenEleClockStateJson());
    return json_done(root, ok);
}

json_object* GenDevStateJson(uint32_t stMask)
{
    auto has = [stMask](uint32_t bit) { return (stMask & bit) != 0; };
    json_object* root = json_object_new_object();
    bool ok = put_head(root);
    if (ok && has(eDEV_ST_REP_TYPE_SYS_PWR)) ok = put_sys_power(root);
    if (ok && has(eDEV_ST_REP_TYPE_BRD_ST)) ok = put_broadcast(root);

    if (ok) {
        json_object* cc = json_object_new_object();
        bool authAdded = false;
        bool ccOk = cc != nullptr;
        if (ccOk && has(eDEV_ST_REP_TYPE_SYS_PWR)) ccOk = put_ext_power(cc);
        if (ccOk && has(eDEV_ST_REP_TYPE_PRJ_PWR)) {
            ccOk = json_put_int(cc, "previewChannel", sys_state_get_cur_cnt_mon()) &&
                   json_put_int(cc, "projectorChannel", sys_state_get_cur_proj()) &&
                   json_put_int(cc, "projectorState", sys_state_get_project_state()) && put_hdbt_projector(cc) &&
                   put_screen(cc);
        }
        if (ccOk && has(eDEV_ST_REP_TYPE_LAMP_ST)) ccOk = json_put_int(cc, "lampState", sys_state_get_proj_lamp());
        if (ccOk && has(eDEV_ST_REP_TYPE_MAIN_AUDIO)) ccOk = put_main_audio(cc);
        if (ccOk && has(eDEV_ST_REP_TYPE_IP_CALL_ST)) ccOk = put_ip_call(cc);
        if (ccOk && has(eDEV_ST_REP_TYPE_AUTH_INFO)) ccOk = put_auth(cc, &authAdded);
        if (ccOk && has(eDEV_ST_REP_TYPE_RF_DEV_ST)) ccOk = put_rf_devs(cc);
        const uint32_t ccBits = eDEV_ST_REP_TYPE_RF_DEV_ST | eDEV_ST_REP_TYPE_SYS_PWR | eDEV_ST_REP_TYPE_BRD_ST |
                                eDEV_ST_REP_TYPE_PRJ_PWR | eDEV_ST_REP_TYPE_LAMP_ST | eDEV_ST_REP_TYPE_MAIN_AUDIO |
                                eDEV_ST_REP_TYPE_IP_CALL_ST;
        if (!ccOk) {
            json_object_put(cc);
            ok = false;
        } else if (has(ccBits) || authAdded) {
            ok = json_put(root, "centrolController", cc);
        } else {
            json_object_put(cc);
        }
    }

    if (ok && has(eDEV_ST_REP_TYPE_ENV_PARA)) ok = put_env_para(root, false);
    if (ok && has(eDEV_ST_REP_TYPE_CHARGE_STUB_ST)) ok = put_charge_stub(root);
    if (ok && has(eDEV_ST_REP_TYPE_MICPHONE_ST)) ok = put_microphones(root);
    if (ok && has(eDEV_ST_REP_TYPE_SHIELD_ST)) ok = put_shield(root);
    if (ok && has(eDEV_ST_REP_TYPE_ELE_CLOCK_ST)) {
        ok = json_put_int(root, "elecClockState", ele_clock_state_value()) &&
             json_put(root, "elecClockStateList", GenEleClockStateJson());
    }
    if (ok && has(eDEV_ST_REP_TYPE_RECORD_ST)) ok = put_record(root);
    return json_done(root, ok);
}

json_object* GenDevOnlineJson()
{
    const bool online = IsDevOnLine() == eOS_TRUE;
    const std::string ip = online ? ipv4_text(sys_state_get_server_ip()) : "";
    json_object* root = json_object_new_object();
    bool ok = json_put_str(root, "primative", "DevStatusUpdate") && json_put_str(root, "serverIp", ip.c_str()) &&
              json_put_bool(root, "online", online);
    return json_done_print(root, ok, "get device online update json:%s\n");
}
