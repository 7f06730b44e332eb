/*
 * Builds the device status messages as text from the current state and settings. The put_
 * functions write groups of keys into a JsonSpacedWriter opened by the caller, so their call order
 * is the key order of the message. GenDevStKeepAliveToSrvText() writes the full set,
 * GenDevStateText() only the groups chosen by a bit mask, and their Json counterparts parse those
 * texts. The charging stand, microphone and clock parts can also be produced alone through
 * parsed_part(). The online message is separate and is built directly as a JSON object.
 */
#include "app/cnt_ctrl_app/server/dev_state_json.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/json_build.h"
#include "app/cnt_ctrl_app/server/json_spaced_writer.h"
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

// These two bits of the trouble flags can be masked out by error_code_value(); the others pass
// through unchanged.
constexpr uint8_t TRB_PRJ = 0x02;
constexpr uint8_t TRB_HDBT_PRJ = 0x04;
// Ids 0 and 1 are left out of "rfDevState".
constexpr unsigned RF_REP_FIRST_ID = 2;
// This bit of a control byte is merged into the reported state only while the device is online.
constexpr uint8_t RF_CTRL_ONLINE_BIT = 0x40;

// GB2312 text of at most inlen bytes (up to its zero) to UTF-8 in out (zeroed,
// outlen bytes, the last one kept 0).
void gb_to_utf(const char* in, size_t inlen, char* out, size_t outlen)
{
    memset(out, 0, outlen);
    gb2utf(in, strnlen(in, inlen), out, outlen - 1);
    out[outlen - 1] = '\0';
}

void put_head(JsonSpacedWriter& w)
{
    // The whole 32-byte name, which may have no zero.
    char raw[sizeof(central_ctrl_cfg::name)];
    {
        // The copy is made in its own block so that n is gone before the conversion and the writer
        // calls. The other state objects below are copied out the same way.
        auto n = sys_cfg_get_dev_name();
        memcpy(raw, n.get(), sizeof raw);
    }
    char name[rec_gb_utf_max(sizeof raw) + 1];
    gb_to_utf(raw, sizeof raw, name, sizeof name);
    w.put_str("primative", "DevStatusUpdate");
    w.put_str("name", name);
    w.put_int("mode", GetSrvSearchMode());
}

// Gives 2 when the enable state is 0, whatever the power state is; otherwise 1 for power on and 0
// for off.
int sys_state_value()
{
    if (central_ctrl_get_sys_enable_stat() == 0) return 2;
    return sys_state_get_sys_power() == eOS_TRUE ? 1 : 0;
}

// Starts from the raw trouble flags and masks out projector alarms that do not apply. Flags 0x07
// become 0x01 when projector alarms are disabled; when only the second rule applies, for example
// with class type 1, they become 0x03.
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
void put_sys_power(JsonSpacedWriter& w)
{
    w.put_int("state", sys_state_value());
    w.put_int("errorCode", error_code_value());
    w.put_int("troubleReport", sys_state_get_cnt_trb_st());
}

// The broadcast keys, and the session keys while a session exists.
void put_broadcast(JsonSpacedWriter& w)
{
    uint16_t sesId = sys_state_get_brd_ses_id();
    // 0 means no session, 1 a session that is also the current audio source, and 2 a session while
    // another source is selected.
    int brdState = 0;
    if (sesId != 0) brdState = sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST ? 1 : 2;
    w.put_int("broadcastId", sesId);
    w.put_int("broadcastVol", sys_state_get_cur_brd_vol());
    w.put_int("broadcastState", brdState);
    // Without a session the three broadcast keys have still gone out, with id and state 0; only
    // the session keys are left out.
    if (sesId == 0) return;

    char rawTask[128];
    char rawFile[128];
    stream_descr_info_t info;
    CopyBrdSessionInfo(&info);
    memcpy(rawTask, info.sessName, sizeof rawTask);
    memcpy(rawFile, info.fileName, sizeof rawFile);
    char taskName[128];
    char fileName[128];
    // The output buffer is no larger than the input, so a long name can be cut: 127 bytes of UTF-8
    // hold 42 three-byte characters.
    gb_to_utf(rawTask, sizeof rawTask, taskName, sizeof taskName);
    gb_to_utf(rawFile, sizeof rawFile, fileName, sizeof fileName);
    w.put_int("sessionID", sesId);
    w.put_int("taskType", sys_state_get_brd_ses_type());
    w.put_str("taskName", taskName);
    w.put_str("fileName", fileName);
}

// The architecture is tested first, so on CNT_ARCH_TYPE_QM_XX the projector settings are not
// consulted. Elsewhere an empty type means that no projector is configured.
bool hdbt_projector_present()
{
    if (GetCntArchType() == CNT_ARCH_TYPE_QM_XX) return false;
    auto cfg = sys_cfg_get_hdbt_cfg();
    return cfg->projector_type[0] != 0;
}

// The screen counts as present only while output 1 is set to type 0.
bool screen_present()
{
    auto adv = sys_cfg_get_adv_cfg();
    return adv->output1Type == 0;
}

// Without a configured projector both keys are left out, not sent as 0.
void put_hdbt_projector(JsonSpacedWriter& w)
{
    if (!hdbt_projector_present()) return;
    w.put_int("projector1State", sys_state_get_hdbt_project_state());
    w.put_int("projector1lampState", sys_state_get_hdbt_proj_lamp());
}

void put_screen(JsonSpacedWriter& w)
{
    if (!screen_present()) return;
    w.begin_array("screenState");
    w.begin_object();
    w.put_int("id", 0);
    w.put_int("state", sys_state_get_screen_state());
    w.end_object();
    w.end_array();
}

void put_ext_power(JsonSpacedWriter& w)
{
    uint8_t iface;
    {
        auto p = sys_cfg_get_power_interface_cfg();
        iface = p->extendPowerInterface;
    }
    // 2 stands for an extended power interface that is not of type 1; only type 1 has its on or
    // off state reported.
    int v = 2;
    if (iface == 1) v = sys_state_get_extend_dev_power(0) == eOS_TRUE ? 1 : 0;
    w.put_int("extPowerState", v);
}

void put_main_audio(JsonSpacedWriter& w)
{
    w.put_int("pcState", sys_state_get_cnt_local_pc_state());
    w.put_int("micState", sys_state_get_mic_state());
    w.put_int("mainAudMute", sys_state_get_mute());
    w.put_int("micAudVol", sys_state_get_mic_vol());
    w.put_int("mainAudVol", sys_state_get_audio_vol());
    w.put_int("audioSource", sys_state_get_cur_audio());
}

void put_ip_call(JsonSpacedWriter& w)
{
    int v = sys_state_get_cnt_ip_talk_st();
    // Support for IP calls is carried in the same number by adding 0x80: call state 2 goes out as
    // 130 with support and as 2 without.
    if (IsCntSupportIpTalk() == eOS_TRUE) v += 0x80;
    w.put_int("ipCall", v);
}

// True when the card keys went in.
bool put_auth(JsonSpacedWriter& w)
{
    char cardId[32] = {};
    // An empty card id counts as no card, and nothing is written. GenDevStateText() uses the
    // result to decide whether its controller object stays.
    if (!sys_state_get_ic_auth_card_id(cardId, sizeof cardId) || cardId[0] == '\0') return false;
    w.put_int("authType", 1);
    w.put_str("authInfo", cardId);
    return true;
}

void put_rf_devs(JsonSpacedWriter& w)
{
    // Both arrays are copied first, so the loop below works on local bytes and holds neither state
    // object while writing.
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
    w.begin_array("rfDevState");
    for (unsigned id = RF_REP_FIRST_ID; id < CNT_RF_DEV_MAX; ++id) {
        int state = status[id];
        // With status 0x01 and control 0x43, an online device reports state 0x41 and an offline
        // one 0x01. "command" is 0x43 in both cases.
        if ((online >> id) & 1u) state |= ctrl[id] & RF_CTRL_ONLINE_BIT;
        w.begin_object();
        w.put_int("id", id);
        w.put_int("state", state);
        w.put_int("command", ctrl[id]);
        w.end_object();
    }
    w.end_array();
}

// Temperature and humidity: the RS485 sensors when they report either, else
// the wall boxes' average, else 0.
void put_temperature(JsonSpacedWriter& w, const tThirdPartyEnvParaDevRepInfo& rep)
{
    int64_t t = 0;
    int64_t h = 0;
    // One valid flag is enough to take both values from the sensors; a sensor value is never
    // paired with one from the wall boxes.
    if (rep.infoValidF & (eMODULE_BUS_SENSOR_TYPE_TEMPERARURE | eMODULE_BUS_SENSOR_TYPE_HUMIDTIY)) {
        t = rep.temperatureValue;
        h = rep.humidityValue;
    } else {
        uint16_t bt = 0;
        uint16_t bh = 0;
        uint32_t illu = 0;
        // 0 means success; otherwise both values stay 0. The call also fills in an illumination,
        // which is not used here.
        if (GetCentDevTemperatureAndHumidity(&bt, &bh, &illu) == 0) {
            t = bt;
            h = bh;
        }
    }
    w.put_int("temperature", t);
    w.put_int("humidity", h);
}

// Takes the values from a table of key, valid bit and value, so another sensor needs one more row.
// withPm10 drops only the "pm10" row.
void put_env(JsonSpacedWriter& w, const tThirdPartyEnvParaDevRepInfo& rep, bool withPm10)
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
    w.begin_object("env");
    for (const Item& it : items) {
        if (!withPm10 && it.bit == eMODULE_BUS_SENSOR_TYPE_PM10) continue;
        // A value whose valid bit is clear is sent as 0, so the set of keys does not depend on
        // which sensors report.
        w.put_int(it.key, (rep.infoValidF & it.bit) ? it.value : 0);
    }
    w.end_object();
}

void put_env_para(JsonSpacedWriter& w, bool withPm10)
{
    // Both parts get the same copy, so temperature and the "env" values come from one reading.
    const tThirdPartyEnvParaDevRepInfo rep = sys_state_get_third_party_env_para_rep_info();
    put_temperature(w, rep);
    put_env(w, rep, withPm10);
}

// Optional part: left out while the stand never reported (state 0, id 0).
void put_charge_stub(JsonSpacedWriter& w, const char* key)
{
    ChargeStubInfo st;
    {
        auto g = sys_state_get_charge_stub_st();
        st = *g;
    }
    if (st.micStubSt == 0 && st.micStubId == 0) return;

    // States 0, 2 and 3 have words of their own; any other value, such as 1, is reported as
    // "online".
    const char* devSt = "online";
    if (st.micStubSt == 0) {
        devSt = "offline";
    } else if (st.micStubSt == 2) {
        devSt = "lock";
    } else if (st.micStubSt == 3) {
        devSt = "unlock";
    }
    w.begin_object(key);
    w.put_str("devSt", devSt);
    // The alarm key is left out while the stand is offline, though the remaining keys are still
    // sent.
    if (st.micStubSt != 0) w.put_int("micAlarmState", sys_state_get_mic_alarm_act_flag());
    // Ids go out as decimal text. A 32-bit number needs at most ten digits, so the buffer has room
    // to spare.
    char id[16];
    snprintf(id, sizeof id, "%u", st.micStubId);
    w.put_str("id", id);
    w.put_int("type", st.micStubType);
    w.put_int("number", sys_cfg_get_mic_num());
    w.begin_array("slot");
    for (int i = 0; i < 2; ++i) {
        w.begin_object();
        w.put_int("id", i);
        w.put_int("status", st.micSlotSt[i]);
        w.end_object();
    }
    w.end_array();
    w.end_object();
}

void put_microphones(JsonSpacedWriter& w, const char* key)
{
    ChargeStubInfo st;
    {
        auto g = sys_state_get_charge_stub_st();
        st = *g;
    }
    // The array is opened before any microphone is checked, so with none active the result is an
    // empty array and not a missing key.
    w.begin_array(key);
    for (int i = 0; i < 4; ++i) {
        const MicStInfo& m = st.micSt[i];
        // Only charging or in-use microphones are listed. Names keep the slot index, so if only
        // index 2 is active, the single entry is "mic2".
        if (m.micOnlineSt != eMIC_CUR_STATE_CHARGING && m.micOnlineSt != eMIC_CUR_STATE_USING) continue;
        char name[8];
        char id[16];
        snprintf(name, sizeof name, "mic%d", i);
        snprintf(id, sizeof id, "%u", m.micId);
        w.begin_object();
        w.put_str("name", name);
        w.put_str("devSt", m.micOnlineSt == eMIC_CUR_STATE_CHARGING ? "charging" : "using");
        w.put_str("id", id);
        w.put_int("chargeVal", m.micChargeval);
        w.put_int("chargeCnt", m.micChargeCnt);
        w.put_int("type", m.micType);
        w.end_object();
    }
    w.end_array();
}

void put_shield(JsonSpacedWriter& w)
{
    w.put_int("shieldDeviceState", sys_cfg_get_shield_device_state());
}

// The disable flag wins over the stored state: a disabled clock reports 0 in both places that use
// this value.
int ele_clock_state_value()
{
    if (sys_cfg_get_ele_clock_cfg_disable_flag() != 0) return 0;
    return sys_cfg_get_ele_clock_state();
}

void put_record(JsonSpacedWriter& w)
{
    w.begin_object("recordInfo");
    w.put_int("state", sys_state_get_record_state());
    w.end_object();
}

// Writes a list with exactly one clock, whose id is an empty string.
void put_ele_clock_list(JsonSpacedWriter& w, const char* key)
{
    tEleClockMode mode;
    {
        auto g = sys_state_get_ele_clock_mode();
        mode = *g;
    }
    w.begin_array(key);
    w.begin_object();
    w.put_str("id", "");
    w.put_int("state", ele_clock_state_value());
    w.put_int("mode", mode.mode);
    w.put_int("time", mode.time);
    w.end_object();
    w.end_array();
}

// The text of one part as a message of its own, parsed.
json_object* parsed_part(void (*put)(JsonSpacedWriter&, const char*))
{
    JsonSpacedWriter w;
    // A null key makes the part the root of the text instead of a member of an object.
    put(w, nullptr);
    // A part may write nothing, as put_charge_stub() does for a stand that never reported; the
    // result is then null. Otherwise the caller owns the parsed object.
    return w.text().empty() ? nullptr : json_tokener_parse(w.text().c_str());
}

}  // namespace

json_object* GenChargeStubStJson()
{
    return parsed_part(put_charge_stub);
}

// With no active microphone this gives an empty array, since put_microphones() writes its brackets
// in any case.
json_object* GenMicphoneStJson()
{
    return parsed_part(put_microphones);
}

json_object* GenEleClockStateJson()
{
    return parsed_part(put_ele_clock_list);
}

namespace {
// Counts calls of the two text builders. Relaxed order is enough because no other data depends on
// the counter.
std::atomic<uint64_t> g_textsBuilt{0};
}  // namespace

uint64_t DevStateTextsBuilt()
{
    return g_textsBuilt.load(std::memory_order_relaxed);
}

// Writes the complete status without a mask. Parts that depend on presence, such as the card keys,
// the screen or the charging stand, can still be missing.
std::string GenDevStKeepAliveToSrvText()
{
    g_textsBuilt.fetch_add(1, std::memory_order_relaxed);
    JsonSpacedWriter w;
    w.begin_object();
    put_head(w);
    // The three keys of put_sys_power() are written one by one in this function because the
    // broadcast keys and the QR code stand between them.
    w.put_int("state", sys_state_value());
    put_broadcast(w);
    char qr[MGMR_QRCODE_LEN + 1];
    sys_state_get_qrcode(qr, sizeof qr);
    w.put_str("qrcodeUrl", qr);
    w.put_int("errorCode", error_code_value());
    w.put_int("troubleReport", sys_state_get_cnt_trb_st());

    w.begin_object("centrolController");
    w.put_int("previewChannel", sys_state_get_cur_cnt_mon());
    w.put_int("projectorChannel", sys_state_get_cur_proj());
    w.put_int("projectorState", sys_state_get_project_state());
    w.put_int("lampState", sys_state_get_proj_lamp());
    put_hdbt_projector(w);
    put_screen(w);
    put_ext_power(w);
    put_main_audio(w);
    put_ip_call(w);
    put_auth(w);
    put_rf_devs(w);
    w.end_object();

    put_env_para(w, true);
    put_charge_stub(w, "micChargeStub");
    put_microphones(w, "onlineMicphone");
    put_shield(w);
    w.put_int("elecClockState", ele_clock_state_value());
    put_record(w);
    w.put_int("telnetEnable", sys_state_get_sys_telnet_ctrl());
    w.put_int("connectForSniffer", sys_state_get_connect_for_sniffer_flag());
    put_ele_clock_list(w, "elecClockStateList");
    w.end_object();
    return w.text();
}

// Writes the head plus the groups whose bits are set in stMask. With a mask of 0 only "primative",
// "name" and "mode" remain.
std::string GenDevStateText(uint32_t stMask)
{
    g_textsBuilt.fetch_add(1, std::memory_order_relaxed);
    // True when at least one of the given bits is set, which lets the same test serve for single
    // bits and for the combined ccBits.
    auto has = [stMask](uint32_t bit) { return (stMask & bit) != 0; };
    JsonSpacedWriter w;
    w.begin_object();
    put_head(w);
    if (has(eDEV_ST_REP_TYPE_SYS_PWR)) put_sys_power(w);
    if (has(eDEV_ST_REP_TYPE_BRD_ST)) put_broadcast(w);

    // The controller's part goes in only when a bit asks for it or the card
    // keys went in.
    const JsonSpacedWriter::Mark beforeCc = w.mark();
    w.begin_object("centrolController");
    bool authAdded = false;
    if (has(eDEV_ST_REP_TYPE_SYS_PWR)) put_ext_power(w);
    if (has(eDEV_ST_REP_TYPE_PRJ_PWR)) {
        w.put_int("previewChannel", sys_state_get_cur_cnt_mon());
        w.put_int("projectorChannel", sys_state_get_cur_proj());
        w.put_int("projectorState", sys_state_get_project_state());
        put_hdbt_projector(w);
        put_screen(w);
    }
    if (has(eDEV_ST_REP_TYPE_LAMP_ST)) w.put_int("lampState", sys_state_get_proj_lamp());
    if (has(eDEV_ST_REP_TYPE_MAIN_AUDIO)) put_main_audio(w);
    if (has(eDEV_ST_REP_TYPE_IP_CALL_ST)) put_ip_call(w);
    if (has(eDEV_ST_REP_TYPE_AUTH_INFO)) authAdded = put_auth(w);
    if (has(eDEV_ST_REP_TYPE_RF_DEV_ST)) put_rf_devs(w);
    w.end_object();
    // The broadcast bit is included although it writes nothing inside this object, so a report of
    // that bit alone carries an empty "centrolController". The card bit is absent because its keys
    // depend on a card being there, which authAdded records.
    const uint32_t ccBits = eDEV_ST_REP_TYPE_RF_DEV_ST | eDEV_ST_REP_TYPE_SYS_PWR | eDEV_ST_REP_TYPE_BRD_ST |
                            eDEV_ST_REP_TYPE_PRJ_PWR | eDEV_ST_REP_TYPE_LAMP_ST | eDEV_ST_REP_TYPE_MAIN_AUDIO |
                            eDEV_ST_REP_TYPE_IP_CALL_ST;
    // This must come before the next group is written, since the rollback returns the text to the
    // mark and would take later keys with it.
    if (!has(ccBits) && !authAdded) w.rollback(beforeCc);

    // Passing false leaves out "pm10", which only the keep-alive message carries.
    if (has(eDEV_ST_REP_TYPE_ENV_PARA)) put_env_para(w, false);
    if (has(eDEV_ST_REP_TYPE_CHARGE_STUB_ST)) put_charge_stub(w, "micChargeStub");
    if (has(eDEV_ST_REP_TYPE_MICPHONE_ST)) put_microphones(w, "onlineMicphone");
    if (has(eDEV_ST_REP_TYPE_SHIELD_ST)) put_shield(w);
    if (has(eDEV_ST_REP_TYPE_ELE_CLOCK_ST)) {
        w.put_int("elecClockState", ele_clock_state_value());
        put_ele_clock_list(w, "elecClockStateList");
    }
    if (has(eDEV_ST_REP_TYPE_RECORD_ST)) put_record(w);
    w.end_object();
    return w.text();
}

json_object* GenDevStKeepAliveToSrvJson()
{
    // The temporary string lives until the parser returns, and the parsed object does not refer to
    // it. The call also raises the text counter.
    return json_tokener_parse(GenDevStKeepAliveToSrvText().c_str());
}

json_object* GenDevStateJson(uint32_t stMask)
{
    return json_tokener_parse(GenDevStateText(stMask).c_str());
}

json_object* GenDevOnlineJson()
{
    const bool online = IsDevOnLine() == eOS_TRUE;
    // The server address is read only while online; offline, "serverIp" is sent as an empty
    // string.
    const std::string ip = online ? ipv4_text(sys_state_get_server_ip()) : "";
    json_object* root = json_object_new_object();
    // The chain stops at the first failed add, and the outcome is handed on together with root.
    bool ok = json_put_str(root, "primative", "DevStatusUpdate") && json_put_str(root, "serverIp", ip.c_str()) &&
              json_put_bool(root, "online", online);
    return json_done_print(root, ok, "get device online update json:%s\n");
}
