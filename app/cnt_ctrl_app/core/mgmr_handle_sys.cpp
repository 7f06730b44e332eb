// Dispatch of system-state, network and maintenance messages.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <vector>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/core/power_seq.h"
#include "app/cnt_ctrl_app/core/srv_settings.h"
#include "app/cnt_ctrl_app/core/tick_handler.h"
#include "app/cnt_ctrl_app/devices/cnt_audio.h"
#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/panel_send.h"
#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "app/cnt_ctrl_app/devices/panel_tx_rf.h"
#include "app/cnt_ctrl_app/devices/sigma_board.h"
#include "app/cnt_ctrl_app/lan/srv_announce.h"
#include "app/cnt_ctrl_app/lan/srv_reports.h"
#include "app/cnt_ctrl_app/lan/web_passwd.h"
#include "app/cnt_ctrl_app/server/mqtt_cmd.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "lib/records/record_file.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

constexpr uint8_t RF_FIRST_DEV = 2;
constexpr uint8_t RF_DEV_NUM = 32;
constexpr uint8_t RF_ACT_ONLINE_BITS = 0xC0;
constexpr uint8_t RF_ACT_LOCAL_BIT = 0x40;
constexpr uint8_t RF_ACT_VALUE_BITS = 0x0F;
constexpr uint16_t MQTT_PORT = 8883;
constexpr uint32_t TROUBLE_BITS = 32;
constexpr uint32_t SET_INFO_KIND = 2;
constexpr uint32_t SET_INFO_TROUBLE = 4;

const char* const NET_CFG_PATH = "/opt/smp86xx/netcfg";

void led(int l, uint8_t v)
{
    cnt_mgmr().procs.CntCtrlSetLed(l, v);
}

bool room_on()
{
    return sys_state_get_sys_power() != eOS_FALSE;
}

bool on_sys_disable()
{
    CntMgmr& m = cnt_mgmr();
    sys_ctrl_power_off();
    central_ctrl_set_sys_enable_stat(0);
    if (m.gIoHighEventCtrlInfo.curEnFlag != 0 || m.gIoLowEventCtrlInfo.curEnFlag != 0) {
        m.gIoHighEventCtrlInfo.ioEventCntPwrActFlag = 0;
        m.gIoLowEventCtrlInfo.ioEventCntPwrActFlag = 0;
    }
    if (IsQm74DevType() != eOS_FALSE && sys_state_get_mic_state() != eOS_FALSE) {
        sys_state_set_mic_state(eOS_FALSE);
        led(LED_MIC_STATE, 0);
        if (sys_state_get_cur_audio() != eAUDIO_TYPE_AUDIO_BRDCST) CntCtrlSetAudio();
    }
    return true;
}

std::array<uint8_t, CNT_RF_DEV_MAX> cur_local_acts()
{
    std::array<uint8_t, CNT_RF_DEV_MAX> a{};
    auto g = sys_state_get_rf_dev_cur_local_act();
    memcpy(a.data(), *g, a.size());
    return a;
}

bool proc_cnt_dev_server_offline()
{
    CntMgmr& m = cnt_mgmr();
    CntCtrlSendOrigRfDevCtrl();
    const bool lcd = PanelIsLcdPanelType() != eOS_FALSE;
    const uint32_t online = sys_state_get_rf_dev_online_status();
    const auto acts = cur_local_acts();
    for (uint8_t id = RF_FIRST_DEV; id < RF_DEV_NUM; ++id) {
        const uint8_t st = sys_state_get_special_rf_dev_status(id);
        const uint8_t local = lcd ? (st & 0x80) : (st & 0x07);
        const uint8_t l = GetLocalAcLedTypeFromRfId(id);
        if (l != PANEL_LED_INVALID) led(l, local != 0 ? 1 : 0);
        if ((online >> id) & 1) sys_state_set_rf_dev_cur_local_act(id, acts[id] | RF_ACT_ONLINE_BITS);
    }
    CntCtrlSendPanelRfDevCtrl();
    if (sys_state_get_cnt_ip_talk_st() != eCNT_IP_TALK_ST_IDLE) {
        sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_IDLE);
        CntCtrlSendIpTalkCmdToPanel(0);
    }
    CntCtrlSendCntLocalInfoCmd();
    sys_state_clear_qrcode();
    m.timers.ReqQrcodeFlag = 1;
    CntCtrlSendQrcodeToToPanel();
    CntCtrlSendPanelAdvCfgToToPanel();
    PubDevOnlineToLocalServer();
    PubDevStartTypeToLocalServer();
    const uint16_t ses = sys_state_get_brd_ses_id();
    if (ses != 0) {
        PostSvcRecord(eMSG_SRC_TYPE_MQTT, eSVC_MSG_TYPE_DGT_BRD_STOP, tSvcDgtBrdStopMsg{ses});
    }
    WriteFlaggedEventLine("[Sys Offline Events] offline...");
    return false;
}

void ResetPanelLed()
{
    SetSigmaGpioOut(eGPIO_OUT_TYPE_SYSTEM_RUN_LED, 1);
    for (int l : {LED_SCR_UP, LED_SCR_DOWN, LED_LOCAL_AC1_CTRL, LED_LOCAL_AC2_CTRL, LED_ALL_IN_ONE_PC_DOOR_LOCK,
                  LED_ALL_IN_ONE_PC_PWR, LED_PRJ_PWR, LED_VIDEO, LED_BRCST, LED_AUDIO_MUTE, LED_MIC_STATE, LED_PC,
                  LED_VDP, LED_MON, LED_LAPTOP}) {
        led(l, 0);
    }
    led(LED_POWER, 4);
}

// Default address 192.168.1.10/24, gateway 192.168.1.1; the server address
// stays as it is in the file.
void ReSetIpAddr()
{
    net_param cfg{};
    cfg.ip_addr = 0xC0A8010A;
    cfg.netmask = 0xFFFFFF00;
    cfg.gateway = 0xC0A80101;
    net_param old{};
    if (record_file_read(NET_CFG_PATH, &old, sizeof old) == static_cast<long>(sizeof old)) cfg.server = old.server;
    set_net_param_cfg(&cfg);
}

void remove_board_tree(const char* absPath)
{
    std::error_code ec;
    std::filesystem::remove_all(board_path(absPath), ec);
}

bool on_ip_reset()
{
    ResetPanelLed();
    ReSetIpAddr();
    RestoreDefaultWebPasswd();
    if (IsCntSupportVlanCfg() != eOS_FALSE) {
        CntCtrlSendVlanResetfoToPanel();
        remove_board_tree("/opt/smp86xx/vlancfg");
        remove_board_tree("/opt/smp86xx/vlanBinCfg");
    }
    sleep(1);
    sys_action_reboot();
    usleep(500);
    return false;
}

bool on_ip_reset_test(uint32_t value)
{
    const bool qm = GetCntArchType() == CNT_ARCH_TYPE_QM_XX;
    if (value != 0) {
        led(LED_POWER, 0);
        if (qm) SetSigmaGpioOut(eGPIO_OUT_TYPE_SYSTEM_RUN_LED, 1);
        return false;
    }
    const bool trouble = sys_state_get_manual_trouble() == 1;
    led(LED_POWER, room_on() ? (trouble ? 2 : 1) : (trouble ? 4 : 3));
    if (qm) SetSigmaGpioOut(eGPIO_OUT_TYPE_SYSTEM_RUN_LED, 0);
    return false;
}

bool proc_cnt_dev_server_online()
{
    CntCtrlSendOrigRfDevCtrl();
    const auto acts = cur_local_acts();
    for (uint8_t id = RF_FIRST_DEV; id < RF_DEV_NUM; ++id) {
        const uint8_t ctrl = sys_state_get_special_rf_dev_ctrl(id);
        sys_state_set_rf_dev_cur_local_act(
            id, static_cast<uint8_t>((ctrl & RF_ACT_ONLINE_BITS) | (acts[id] & RF_ACT_VALUE_BITS)));
        if ((ctrl & RF_ACT_LOCAL_BIT) == 0) {
            const uint8_t l = GetLocalAcLedTypeFromRfId(id);
            if (l != PANEL_LED_INVALID) led(l, 0);
        }
    }
    CntCtrlSendPanelRfDevCtrl();
    SendStatusUpdate();
    ResetAnnounceTimerCnt();
    PubDevOnlineSt();
    cnt_mgmr().procs.PubDeviceAllStateToServer();
    PubDevQrcodeReqToServer();
    PubDeviceCfgToServer(0);
    PubDevOnlineToLocalServer();
    PubDevStartTypeToLocalServer();
    PubDevNetCfgToLocalServer();
    PubRfCfgToServer();
    PubPowerInterfaceCfgToServer();
    PubDeviceBaseInfoToServer();
    PubDeviceAuxDevsToServer();
    PubSyncValueReportToServer(1);
    PubDeviceLogoPicSyncInfoToServer();
    PubEleClockCfgToServer();
    Pub5gMicEqCfgToServer();
    PubThirdAudCfgToServer();
    CntCtrlSendCntLocalInfoCmd();
    CntCtrlSendPanelAdvCfgToToPanel();
    PubThirdRfDevCfgToServer();
    PubChannNameCfgToServer();
    PubGpioStatToServer();
    const uint32_t ip = sys_state_get_server_ip();
    if (ip != 0 && ip != 0xFFFFFFFFu) {
        WriteFlaggedEventLine("[Sys Online Events] online... server ip:%d.%d.%d.%d", (ip >> 24) & 0xFF,
                              (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    } else {
        WriteFlaggedEventLine("[Sys Online Events] online...");
    }
    return false;
}

bool on_trouble_report(uint8_t bit)
{
    if (bit >= TROUBLE_BITS || (bit != 0 && !room_on())) return false;
    const uint32_t old = sys_state_get_cnt_trb_st();
    const uint32_t mask = old | (1u << bit);
    if (mask != old) save_sys_cnt_trouble_state(static_cast<int32_t>(mask));
    sys_state_set_cnt_trb_st(mask);
    static const int kLeds[] = {LED_CNT_TRB_CNT, LED_CNT_TRB_PC, LED_CNT_TRB_AUD, LED_CNT_TRB_PRJ};
    if (bit < sizeof kLeds / sizeof kLeds[0]) led(kLeds[bit], 1);
    SendKeeAlive();
    PubDeviceStateUpdateToServer(1);
    return false;
}

bool on_force_connect_sniffer(uint8_t value)
{
    if (value != 0) {
        sys_state_set_connect_for_sniffer_flag(eOS_TRUE);
    } else {
        sys_state_set_connect_for_sniffer_flag(eOS_FALSE);
        cnt_mgmr().procs.PubDeviceAllStateToServer();
    }
    SendMqttStartCmdToMqttModule(0, sys_state_get_server_ip(), MQTT_PORT);
    return false;
}

bool on_offline_schedule(const tSvcMsg* msg)
{
    tOfflineEnableTable table[OFFLINE_TABLE_NUM] = {};
    memcpy(table, msg->data, std::min<size_t>(msg->length, sizeof table));
    offline_ctrl_table_update(table);
    return false;
}

}  // namespace

bool mgmr_on_watchdog_time(const tSvcMsg* msg)
{
    (void)msg;
    return sys_ctrl_timer_handler() != eOS_FALSE;
}

bool mgmr_on_sys_msg(const tSvcMsg* msg)
{
    switch (msg->msgType) {
    case eSVC_MSG_TYPE_CLEAR_TROUBLE:
        sys_state_set_manual_trouble(eOS_FALSE);
        save_system_state();
        return false;
    case eSVC_MSG_TYPE_SYS_ENABLE:
        central_ctrl_set_sys_enable_stat(1);
        return false;
    case eSVC_MSG_TYPE_SYS_DISABLE:
        return on_sys_disable();
    case eSVC_MSG_TYPE_SYS_OFFLINE:
        return proc_cnt_dev_server_offline();
    case eSVC_MSG_TYPE_OFFLINE_SCHEDULE_UPDATE:
        return on_offline_schedule(msg);
    case eSVC_MSG_TYPE_IP_RESET:
        return on_ip_reset();
    case eSVC_MSG_TYPE_USER_FEEDBACK_ACT:
        if (msg->length == sizeof(tSvcUserFeedbackMsg)) {
            PubDeviceUserFeedbackInfoToServer(SvcMsgRecord<tSvcUserFeedbackMsg>(msg).bytes);
        }
        return false;
    case eSVC_MSG_TYPE_RTC_TIME_SET:
        sigma_set_rtc_time(static_cast<time_t>(SvcMsgRecord<tSvcRtcTimeMsg>(msg).seconds));
        return false;
    case eSVC_MSG_TYPE_IP_RESET_TEST:
        return on_ip_reset_test(SvcMsgRecord<tSvcCountMsg>(msg).value.get());
    case eSVC_MSG_TYPE_SYS_ONLINE:
        return proc_cnt_dev_server_online();
    case eSVC_MSG_TYPE_SET_INFO_CMD: {
        const tSvcSetInfoMsg info = SvcMsgRecord<tSvcSetInfoMsg>(msg);
        if (info.kind.get() == SET_INFO_KIND && info.item.get() == SET_INFO_TROUBLE) {
            proc_srv_cnt_trb_shot_set(info.value.get());
        }
        return false;
    }
    case eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT:
        return on_trouble_report(SvcMsgRecord<tSvcByteMsg>(msg).value);
    case eSVC_MSG_TYPE_CLEAR_TRB_CMD:
        proc_srv_cnt_trb_shot_set(SvcMsgRecord<tSvcTroubleClearMsg>(msg).troubles.get());
        cnt_mgmr().procs.PubDeviceAllStateToServer();
        return false;
    case eSVC_MSG_TYPE_LOGO_PIC_UPGRADE:
        procLogoPicUpgrade(SvcMsgRecord<tSvcLogoUpgradeMsg>(msg));
        return false;
    case eSVC_MSG_TYPE_FORCE_CONNECT_SNIFFER:
        return on_force_connect_sniffer(SvcMsgRecord<tSvcByteMsg>(msg).value);
    case eSVC_MSG_TYPE_RESET_PASSWORD: {
        const tSvcResetPasswdMsg rec = SvcMsgRecord<tSvcResetPasswdMsg>(msg);
        procResetWebPasswdCmd(&rec);
        return false;
    }
    case eSVC_MSG_TYPE_WEB_LOGIN_REQ:
        CntProcWebLoginReq();
        return false;
    default:
        return false;
    }
}
