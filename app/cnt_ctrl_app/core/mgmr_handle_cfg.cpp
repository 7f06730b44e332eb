// Dispatch of settings messages: each record is checked, saved through the
// store, pushed to the panel and the devices, and published.
#include <json-c/json.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/core/srv_settings.h"
#include "app/cnt_ctrl_app/core/telnet_ctrl.h"
#include "app/cnt_ctrl_app/devices/charge_stub_link.h"
#include "app/cnt_ctrl_app/devices/cnt_audio.h"
#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_send.h"
#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "app/cnt_ctrl_app/lan/json_side_files.h"
#include "app/cnt_ctrl_app/lan/srv_announce.h"
#include "app/cnt_ctrl_app/lan/srv_commands.h"
#include "app/cnt_ctrl_app/lan/srv_reports.h"
#include "app/cnt_ctrl_app/lan/vlan_cfg.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_rf_link.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/env_para_rep.h"
#include "app/cnt_ctrl_app/store/report_types.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Routes each settings message by type, mostly to a handler that works on a local copy of the
// record and leaves the payload untouched. Handlers that react to a change read the old value from
// the store before they save, because the save replaces it. Advanced, electronic-clock and RF-link
// settings skip the general configuration publish when the message itself came over MQTT. Some
// handlers return false after applying their record, so false does not mean failure. Two paths
// sleep for a second and hold up the calling thread.
constexpr uint8_t MIC_NUM_LIMIT = 3;
constexpr uint8_t POWER_INTERFACE_SHIELD = 3;
constexpr uint8_t SHIELD_STATE_NONE = 2;
constexpr uint32_t ELE_CLOCK_MODE_REP = 0x40000;
constexpr int REC_DEV_CFG_TYPE = 8;

bool from_server(const tSvcMsg* msg)
{
    // The handlers use this to avoid publishing a configuration back to the side that just sent
    // it.
    return msg->msgSrc == eMSG_SRC_TYPE_MQTT;
}

// Prints the record's error text when the payload is not exactly the record's
// size; true when it is long enough to be applied (a longer one is applied
// from its first bytes).
bool record_len_ok(const tSvcMsg* msg, uint32_t size, const char* text)
{
    if (msg->length == size) return true;
    PrintErrorLine("%s\n", text);
    return msg->length > size;
}

const char* const ADV_CFG_INVALID = "Tht system advantage config is invalid!!!";

// The advanced-settings record of a message, with an out-of-range microphone
// number replaced by the stored one; false when it is not to be applied.
bool take_adv_cfg(const tSvcMsg* msg, const cnt_sys_adv_cfg& cur, cnt_sys_adv_cfg* out)
{
    if (!record_len_ok(msg, sizeof(cnt_sys_adv_cfg), ADV_CFG_INVALID)) return false;
    *out = SvcMsgRecord<cnt_sys_adv_cfg>(msg);
    // Valid numbers are 0 to 2. A record with 3 keeps the stored microphone number, and its other
    // fields are still applied.
    if (out->micNum >= MIC_NUM_LIMIT) {
        PrintErrorLine("mic number is not valid!!!\n");
        out->micNum = cur.micNum;
    }
    return true;
}

// Off with the room: the qm74 box's microphone follows a changed power-off
// microphone setting.
void apply_qm74_mic_setting(int newDisFlag)
{
    // The setting matters only while the room is off, so with the room on nothing is switched
    // here.
    if (IsQm74DevType() == eOS_FALSE || central_ctrl_get_sys_enable_stat() == 0 ||
        sys_state_get_sys_power() != eOS_FALSE) {
        return;
    }
    const bool micOn = sys_state_get_mic_state() != eOS_FALSE;
    bool want;
    // Flag 0 with the microphone off switches it on, and a nonzero flag with it on switches it
    // off. In the other two combinations the microphone already matches and nothing is touched.
    if (newDisFlag == 0 && !micOn) {
        want = true;
    } else if (newDisFlag != 0 && micOn) {
        want = false;
    } else {
        return;
    }
    CntMgmr& m = cnt_mgmr();
    sys_state_set_mic_state(want ? eOS_TRUE : eOS_FALSE);
    // Both directions end with decoder state 0 and a cleared opening delay, so no earlier
    // countdown value remains.
    decoder_mcu_state_set(0);
    m.timers.gMicOpenDelayTime = 0;
    m.procs.CntCtrlSetLed(LED_MIC_STATE, want ? 1 : 0);
}

bool proc_sys_adv_cfg(const tSvcMsg* msg)
{
    // The old settings are taken before the save: cur supplies the fallback microphone number, and
    // the two flags show afterwards what has changed.
    const cnt_sys_adv_cfg cur = sys_cfg_get_adv_cfg_copy();
    const int oldQm74MicDis = sys_cfg_get_pwr_off_qm74_mic_dis_flag();
    const int oldTelnet = sys_cfg_get_telnet_enable_flag();
    cnt_sys_adv_cfg cfg;
    if (!take_adv_cfg(msg, cur, &cfg)) return false;
    save_sys_adv_cfg(&cfg);

    // Read back from the store instead of from cfg, so the comparison uses the value now in force.
    const int newQm74MicDis = sys_cfg_get_pwr_off_qm74_mic_dis_flag();
    if (newQm74MicDis != oldQm74MicDis) apply_qm74_mic_setting(newQm74MicDis);
    CntCtrlSetAudio();
    CntCtrlSendPanelAdvCfgToToPanel();
    SendLockCfgToMicChargeStub();
    const int newTelnet = sys_cfg_get_telnet_enable_flag();
    // Requested only on a real change, so saving the same settings again leaves telnet alone.
    if (newTelnet != oldTelnet) ProcCntTelnetReq(static_cast<uint8_t>(newTelnet));
    if (!from_server(msg)) {
        PubDeviceCfgToServer(0);
        PubDevStartTypeToLocalServer();
    }
    // Sent whatever the source of the message, unlike the two publishes above.
    PubEleClockCfgToServer();
    CntCtrlSendPrjTypeToToPanel();
    return true;
}

bool proc_sys_ele_clock_cfg(const tSvcMsg* msg)
{
    // The message carries a whole advanced-settings record, but only elecClockDisFlag is taken
    // from it. A differing microphone number in it, for example, is ignored.
    cnt_sys_adv_cfg cur = sys_cfg_get_adv_cfg_copy();
    cnt_sys_adv_cfg cfg;
    if (!take_adv_cfg(msg, cur, &cfg)) return false;
    if (cfg.elecClockDisFlag != cur.elecClockDisFlag) {
        cur.elecClockDisFlag = cfg.elecClockDisFlag;
        // Saves cur, the stored settings with the one flag replaced, and not the received record.
        // Saving cfg would overwrite the other settings.
        save_sys_adv_cfg(&cur);
    }
    // The publishes run even when the flag was unchanged and nothing was saved.
    if (!from_server(msg)) PubDeviceCfgToServer(0);
    PubEleClockCfgToServer();
    return true;
}

bool set_sys_cfg_msg(const tSvcMsg* msg)
{
    const central_ctrl_cfg cfg = SvcMsgRecord<central_ctrl_cfg>(msg);
    // The configuration is stored before the DSP settings are loaded and sent to the panel, so
    // keep this order.
    set_sys_cfg(&cfg);
    load_cnt_dsp_cfg();
    CntCtrlSendDspCfgToPanel();
    // Blocks the calling thread for one second between the panel update and the publishes.
    sleep(1);
    PubDeviceCfgToServer(0);
    PubDevStartTypeToLocalServer();
    CntCtrlSendPrjTypeToToPanel();
    return false;
}

bool proc_sys_rec_cfg(const tSvcMsg* msg)
{
    // Must be read before the save, because the check further down asks whether an embedded
    // recorder was configured until now.
    const bool embeddedRec = sys_cfg_get_embeded_rec_dev_flag() != 0;
    if (!record_len_ok(msg, sizeof(cnt_rec_dev_cfg), "Tht system third recoder config is invalid!!!")) return false;
    cnt_rec_dev_cfg cfg = SvcMsgRecord<cnt_rec_dev_cfg>(msg);
    // The sync value in the message is discarded: the record is saved with 0, and the running
    // value is reset after the save.
    cfg.syncVal = 0;
    save_sys_third_rec_cfg(&cfg);
    CntCtrlSendPanelAdvCfgToToPanel();
    reset_third_sync_val();
    ResetAnnounceTimerCnt();
    // Issues the same recorder request as the amplifier-only power-off, but only if an embedded
    // recorder was set up before and the new record disables recording.
    if (embeddedRec && cfg.recEnFlag == 0) cnt_mgmr().procs.ProcCntRecActReq(1);
    PubDeviceCfgToServer(REC_DEV_CFG_TYPE);
    return false;
}

// The text of a JSON payload, which may or may not end in a zero byte.
std::string payload_text(const tSvcMsg* msg)
{
    const char* p = reinterpret_cast<const char*>(msg->data);
    // strnlen stops at the first zero byte or at length, whichever comes first, so a payload
    // without a terminator is not read past its end.
    return std::string(p, strnlen(p, msg->length));
}

bool proc_srv_get_common_cfg(const tSvcMsg* msg)
{
    const std::string text = payload_text(msg);
    // A null result means that the text did not parse. There is no object to release then, so the
    // early return needs no json_object_put.
    json_object* root = json_tokener_parse(text.c_str());
    if (root == nullptr) {
        PrintErrorLine("can't get parsed json object in function:%s\n", "proc_srv_get_common_cfg");
        return false;
    }
    json_object* type = nullptr;
    if (!json_object_object_get_ex(root, "configType", &type)) {
        PrintErrorLine("No config type in function:%s\n", "proc_srv_get_common_cfg");
    } else {
        // The string belongs to the JSON tree and is valid only until root is released. Other
        // values of configType produce no report.
        const char* t = json_object_get_string(type);
        if (t != nullptr && strcmp(t, "RecorderCfg") == 0) {
            ReportCommCfgForRecToServer();
        } else if (t != nullptr && strcmp(t, "Airmodel") == 0) {
            ReportCommCfgForAirModelToServer();
        }
    }
    // Frees the whole tree, including type, and is also reached when the key is missing.
    json_object_put(root);
    return false;
}

bool proc_class_type_cfg(const tSvcMsg* msg)
{
    // Kept from before the save, so that the panel is updated only when the class type really
    // changes.
    const int oldType = sys_cfg_get_class_type();
    const cnt_smart_class_cfg cfg = SvcMsgRecord<cnt_smart_class_cfg>(msg);
    save_smart_class_cfg(&cfg);
    if (cfg.clasType != oldType) CntCtrlSendPanelAdvCfgToToPanel();
    // Same-display is tied to the multi-screen class. Any other type clears the flag and its LED,
    // even if the type did not change.
    if (cfg.clasType != eCLASS_TYPE_MULTI_SCREENS_CLASS) {
        sys_state_set_multi_sceen_class_same_disp_flag(eOS_FALSE);
        cnt_mgmr().procs.CntCtrlSetLed(LED_SAME_DISP, 0);
    }
    return false;
}

bool proc_env_para_cfg(const tSvcMsg* msg)
{
    const envpara_table_cfg_Typedef cfg = SvcMsgRecord<envpara_table_cfg_Typedef>(msg);
    save_env_para_cfg(&cfg);
    set_env_para_table(&cfg);
    ParseSrvSensorsCfgToJson(&cfg);
    // With environment parameters disabled, third-party readings received earlier are no longer
    // marked valid.
    if (cfg.enableEnvpara == 0) sys_state_set_third_party_env_para_info_ValidF(0);
    PubSensorsCfgToServer();
    return false;
}

// The shield-device state that goes with a power-interface layout: the power
// of the first interface of type 3, else 2 (no shield device).
uint8_t shield_state_of(const cnt_power_interface_cfg& cfg)
{
    // The power indexes do not follow the order of the checks: extend is 0, screen is 2 and main
    // is 1. If screen and main are both 3, index 2 decides and main is not looked at.
    if (cfg.extendPowerInterface == POWER_INTERFACE_SHIELD) return sys_state_get_extend_dev_power(0) ? 1 : 0;
    if (cfg.screenPowerInterface == POWER_INTERFACE_SHIELD) return sys_state_get_extend_dev_power(2) ? 1 : 0;
    if (cfg.mainPowerInterface == POWER_INTERFACE_SHIELD) return sys_state_get_extend_dev_power(1) ? 1 : 0;
    return SHIELD_STATE_NONE;
}

bool proc_power_interface_cfg(const tSvcMsg* msg)
{
    if (!record_len_ok(msg, sizeof(cnt_power_interface_cfg), "The power interface config is invalid!!!")) return false;
    const cnt_power_interface_cfg cfg = SvcMsgRecord<cnt_power_interface_cfg>(msg);
    // Dereferencing makes a copy, so the comparisons use the old layout.
    const cnt_power_interface_cfg cur = *sys_cfg_get_power_interface_cfg();
    // An output whose assignment changes is switched off before the new layout is saved, so the
    // newly assigned device does not take over an output left on. Unchanged outputs keep their
    // power.
    if (cfg.extendPowerInterface != cur.extendPowerInterface) ext_pwr1_ctrl_off();
    if (cfg.screenPowerInterface != cur.screenPowerInterface) cnt_local_ext_pwr3_ctrl_off();
    if (cfg.mainPowerInterface != cur.mainPowerInterface) dev_set_prj_pwr_ctrl_off();
    // Worked out after the switch-offs, so it reflects the power state they leave behind.
    save_shield_device_state(shield_state_of(cfg));
    save_power_interface_cfg(&cfg);
    PubPowerInterfaceCfgToServer();
    return true;
}

bool proc_sys_rf_link_cfg(const tSvcMsg* msg)
{
    if (!record_len_ok(msg, sizeof(cnt_rf_link_cfg), "Tht system rf link config is invalid!!!")) return false;
    const cnt_rf_link_cfg cfg = SvcMsgRecord<cnt_rf_link_cfg>(msg);
    save_rf_link_cfg(&cfg);
    ParseRfLinkCfgToJson(&cfg);
    CntCtrlSendPanelAdvCfgToToPanel();
    if (!from_server(msg)) PubDeviceCfgToServer(0);
    return true;
}

bool procEleClockModeCmd(const tSvcMsg* msg)
{
    const tSvcEleClockModeMsg cmd = SvcMsgRecord<tSvcEleClockModeMsg>(msg);
    // A command count of 0 leaves the stored mode as it is and publishes nothing.
    if (cmd.cmdNum == 0) return false;
    {
        // The inner block ends the life of mode before the publish, so the accessor's result is
        // not held during that call.
        auto mode = sys_state_get_ele_clock_mode();
        mode->time = cmd.mode.time;
        mode->mode = cmd.mode.mode;
    }
    PubDeviceStateUpdateToServer(ELE_CLOCK_MODE_REP);
    return false;
}

bool proc_sys_5g_mic_cfg(const tSvcMsg* msg)
{
    if (!record_len_ok(msg, sizeof(cnt_5g_mic_cfg), "Tht 5G mic config is invalid!!!")) return false;
    const cnt_5g_mic_cfg cfg = SvcMsgRecord<cnt_5g_mic_cfg>(msg);
    // Saved first. The lock and equalizer calls below take no arguments, so they depend on
    // settings held elsewhere and not on cfg.
    save_sys_5g_mic_cfg(&cfg);
    ParseSrv5gMicCfgToJson(&cfg);
    SendLockCfgToMicChargeStub();
    SendDspEqCfgToMicChargeStub();
    Pub5gMicEqCfgToServer();
    return false;
}

}  // namespace

bool mgmr_on_cfg_msg(const tSvcMsg* msg)
{
    switch (msg->msgType) {
    case eSVC_MSG_TYPE_LINK_PC_CFG: {
        const pclink_cfg cfg = SvcMsgRecord<pclink_cfg>(msg);
        save_linkage_pc_cfg(&cfg);
        return false;
    }
    case eSVC_MSG_TYPE_SET_SYS_ADV_CFG:
        return proc_sys_adv_cfg(msg);
    case eSVC_MSG_TYPE_SET_ELE_CLOCK_CFG:
        return proc_sys_ele_clock_cfg(msg);
    case eSVC_MSG_TYPE_SET_SYS_CFG:
        return set_sys_cfg_msg(msg);
    case eSVC_MSG_TYPE_SET_THRD_REC_CFG:
        return proc_sys_rec_cfg(msg);
    case eSVC_MSG_TYPE_SRV_SET_COMM_CFG:
        proc_srv_set_common_cfg(msg->data, msg->length);
        return false;
    case eSVC_MSG_TYPE_SRV_GET_COMM_CFG:
        return proc_srv_get_common_cfg(msg);
    case eSVC_MSG_TYPE_CLASS_TYPE_CFG:
        return proc_class_type_cfg(msg);
    case eSVC_MSG_TYPE_SET_ENV_PARA_CFG:
        return proc_env_para_cfg(msg);
    case eSVC_MSG_TYPE_SET_HUAWEI_SCR_CFG:
    case eSVC_MSG_TYPE_SET_HUAWEI_SCREEN_CFG:
        // Both message types share this handler, which receives the raw payload and its length.
        proc_huawei_screen_cfg(msg->length, msg->data);
        return false;
    case eSVC_MSG_TYPE_POWER_INTERFACE_CFG:
        return proc_power_interface_cfg(msg);
    case eSVC_MSG_TYPE_SET_RF_LINK_CFG:
        return proc_sys_rf_link_cfg(msg);
    case eSVC_MSG_TYPE_SET_VLAN_CFG: {
        const srv_vlan_config cfg = SvcMsgRecord<srv_vlan_config>(msg);
        ProcSrvSetVlanCfg(&cfg);
        // Holds the calling thread for a second after the VLAN settings are handed over.
        sleep(1);
        return false;
    }
    case eSVC_MSG_TYPE_SRV_GET_IOT_CFG:
        PubThirdRfDevCfgToServer();
        return false;
    case eSVC_MSG_TYPE_SET_ELE_CLOCK_MODE:
        return procEleClockModeCmd(msg);
    case eSVC_MSG_TYPE_SRV_OPEN_API_ACCOUNT_CFG:
        // The payload is not read: the message only triggers the two publishes.
        PubSyncValueReportToServer(0);
        PubOpenApiAccountInfoToLocalServer();
        return false;
    case eSVC_MSG_TYPE_SET_CHANN_NAME_CFG: {
        printf("set chann name cfg...\n");
        const tChannNameConfig cfg = SvcMsgRecord<tChannNameConfig>(msg);
        save_chann_name_cfg(&cfg);
        PubChannNameCfgToServer();
        return false;
    }
    case eSVC_MSG_TYPE_GET_CHANN_NAME_CFG:
        printf("get chann name cfg...\n");
        PubChannNameCfgToServer();
        return false;
    case eSVC_MSG_TYPE_SET_5G_MIC_CFG:
        return proc_sys_5g_mic_cfg(msg);
    case eSVC_MSG_TYPE_SET_THIRD_AUE_DEV_CFG:
        proc_third_aud_dev_cfg(msg->length, msg->data);
        // The handler above is called for any length, but the result is published only if the
        // payload could hold a whole record.
        if (msg->length >= sizeof(third_aud_dev_cfg)) PubThirdAudCfgToServer();
        return false;
    default:
        return false;
    }
}
