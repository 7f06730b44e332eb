// The one-second tick: the manager task runs it on every tick message.
#include "app/cnt_ctrl_app/core/tick_handler.h"

#include <atomic>
#include <cstdio>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/brd_audio.h"
#include "app/cnt_ctrl_app/core/class_over.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/elec_clock.h"
#include "app/cnt_ctrl_app/core/ic_auth.h"
#include "app/cnt_ctrl_app/core/logo_worker.h"
#include "app/cnt_ctrl_app/core/mgmr_watchdog.h"
#include "app/cnt_ctrl_app/core/pc_ctrl.h"
#include "app/cnt_ctrl_app/core/power_seq.h"
#include "app/cnt_ctrl_app/core/prj_power.h"
#include "app/cnt_ctrl_app/core/pwr_stat.h"
#include "app/cnt_ctrl_app/core/recorder_ctrl.h"
#include "app/cnt_ctrl_app/core/rf_linkage.h"
#include "app/cnt_ctrl_app/core/screen_ctrl.h"
#include "app/cnt_ctrl_app/core/tick_steps.h"
#include "app/cnt_ctrl_app/core/video_route.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/panel_upgrade_msg.h"
#include "app/cnt_ctrl_app/lan/cnt_lan.h"
#include "app/cnt_ctrl_app/lan/p2p_channel.h"
#include "app/cnt_ctrl_app/lan/panel_fw_push.h"
#include "app/cnt_ctrl_app/lan/srv_announce.h"
#include "app/cnt_ctrl_app/lan/srv_reports.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"

namespace {

std::atomic<tTickTraceFn> g_tickTrace{nullptr};

// Keep-alives between environment reports to the server (once a minute), and
// time calibrations between environment values to the panel.
constexpr uint32_t ENV_REPORT_EVERY = 12;

bool is_on(eOsBool v)
{
    return v == eOS_TRUE;
}

// The display settings take effect.
void tick_display_cfg()
{
    int res = sys_cfg_get_vga_resolution();
    int hdmiAudio = sys_cfg_get_hdmi_audio_flag();
    eOsBool hdmiAudioB = hdmiAudio != 0 ? eOS_TRUE : eOS_FALSE;
    if (res != sys_state_get_cur_disp_resolution() || hdmiAudioB != sys_state_get_cur_hdmi_audio_flag()) {
        sys_state_set_cur_disp_resolution(static_cast<uint8_t>(res));
        sys_state_set_cur_hdmi_audio_flag(hdmiAudioB);
        TICK_CALL(UpdateEp9442EdidInfo);
    }
}

// The panel logo. While a logo sync is requested the server is asked again
// at most once a minute, and not while a download runs.
void tick_panel_logo(tMgmrTimers& t)
{
    if (t.LogoSyncAskTimer > 0) --t.LogoSyncAskTimer;
    if (is_on(sys_state_get_req_logo_sync_flag())) {
        if (t.LogoSyncAskTimer == 0 && !is_on(IsPanelFwUpgradeTaskActive()) && !LogoWorkerBusy()) {
            TICK_CALL(PubDeviceLogoPicSyncInfoToServer);
            t.LogoSyncAskTimer = MGMR_LOGO_SYNC_ASK_PERIOD;
        }
        return;
    }
    if (is_on(sys_state_get_sys_power())) return;
    if (is_on(sys_state_get_only_aud_amp_on_flag())) return;
    if (sys_state_get_cnt_ip_talk_st() != eCNT_IP_TALK_ST_IDLE) return;
    if (is_on(IsPanelFwUpgradeTaskActive()) || is_on(IsP2pSendDataFlag())) return;
    if (!is_on(PanelIsVx63()) || !is_on(isPanelLogoNeedUpgrade())) return;
    tick_note_arg("SendMsgToPanelUpgrade", ePANEL_UPGRADE_MSG_REQ_PANEL_LOGO_SYNC_VALUE);
    SendMsgToPanelUpgrade(ePANEL_UPGRADE_MSG_REQ_PANEL_LOGO_SYNC_VALUE, nullptr, 0);
}

// The fan of a qm74 box runs while the room or a broadcast is on.
void qm74_fan_ctrl_proc(tMgmrTimers& t)
{
    if (!is_on(IsQm74DevType())) return;
    eOsBool want = is_on(sys_state_get_sys_power()) || sys_state_get_brd_ses_id() != 0 ? eOS_TRUE : eOS_FALSE;
    if (want == t.isFanOpenFlag) return;
    t.isFanOpenFlag = want;
    SetCntGpioOut(eGPIO_OUT_TYPE_PROJ_PWR, is_on(want) ? 0 : 1);
}

// The embedded-EDID setting takes effect.
void tick_embedded_edid()
{
    eOsBool cfg = sys_cfg_get_cnt_embedid_cfg() != 0 ? eOS_TRUE : eOS_FALSE;
    if (cfg == sys_state_get_cur_embeded_edid_flag()) return;
    sys_state_set_cur_embeded_edid_flag(cfg);
    TICK_CALL(sys_state_reset_cnt_hdmi_hpd_st);
    TICK_CALL(UpdateEp9442EdidInfo);
}

// Steps 10 to 12: running-time counters.
void tick_running_times(eCntArchType arch)
{
    if (sys_state_get_project_state() == eCNT_CTRL_PRJ_PWR_STAT_WORKING && arch != CNT_ARCH_TYPE_QM_XX) {
        sys_state_set_proj_time(sys_state_get_proj_time() + 1);
    }
    if (is_on(sys_state_get_proj_lamp()) && (arch != CNT_ARCH_TYPE_QM_XX || is_on(IsQm74DevType()))) {
        sys_state_set_proj_lamp_time(sys_state_get_proj_lamp_time() + 1);
    }
    sys_state_set_sys_time(sys_state_get_sys_time() + 1);
}

// External power goes off after its delay while the room is off
// (and, when linked to broadcast, no broadcast is playing).
void tick_ext_pwr(const cnt_power_interface_cfg& pi)
{
    if (pi.extendPowerInterface != ePOWER_INTERFACE_EXTEND_POWER) return;
    if (is_on(sys_state_get_sys_power()) || !is_on(sys_state_get_extend_dev_power(0))) return;
    if (sys_cfg_get_ext_pwr_link_brd_flag() != 0) {
        if (sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST) return;
        if (is_on(sys_state_get_broadcast()) || sys_state_get_brd_ses_id() != 0) return;
    }
    TICK_CALL(CntStartExtPwrOffDelayTimer);
}

// The electric lock closes when its open time ends. Boards 1 and 3
// have no lock; with the broadcast-audio switch on, the relay is the speaker
// switch and stays as it is.
bool tick_ele_lock(tMgmrTimers& t, eCntArchType arch)
{
    if (arch == CNT_ARCH_TYPE_ALL_IN_PC || arch == CNT_ARCH_TYPE_QM_XX) {
        t.ExtLockPwrTimer = 0;
        return false;
    }
    if (!mgmr_countdown(t.ExtLockPwrTimer)) return false;
    if (sys_cfg_get_aud_brd_switch_en_flag() != 0) return false;
    TICK_CALL(ele_lock_set, 0);
    sys_state_set_lock_state(eOS_FALSE);
    TICK_CALL(CntCtrlSetLed, LED_ELE_LOCK, 0);
    return true;
}

// Projector and recorder countdowns, in their fixed order.
bool tick_prj_rec_timers(tMgmrTimers& t)
{
    bool changed = false;
    if (mgmr_countdown(t.PrjCloseTimer)) changed |= is_on(TICK_CALL(proj_ctrl_close_timer_proc));
    if (mgmr_countdown(t.PrjPwrOnTimer)) changed |= is_on(TICK_CALL(proj_ctrl_power_on_delay_time_proc));
    if (mgmr_countdown(t.PrjOpenTimer)) changed |= is_on(TICK_CALL(proj_ctrl_open_time_proc));
    if (mgmr_countdown(t.PrjLampTimer)) changed |= is_on(TICK_CALL(proj_ctrl_lamp_detect_time));
    if (mgmr_countdown(t.HdbtPrjCloseTimer)) changed |= is_on(TICK_CALL(hdbt_proj_ctrl_close_timer_proc));
    if (mgmr_countdown(t.HdbtPrjOpenTimer)) changed |= is_on(TICK_CALL(hdbt_proj_ctrl_open_time_proc));
    if (mgmr_countdown(t.HdbtPrjLampTimer)) changed |= is_on(TICK_CALL(hdbt_proj_ctrl_lamp_detect_time));
    if (mgmr_countdown(t.gHdbtScrnTimer)) {
        TICK_CALL(hdbt_scrn_ctrl_auto_scroll_stop);
        changed = true;
    }
    if (mgmr_countdown(t.RecordCloseTimer)) TICK_CALL(record_ctrl_close_time_proc);
    if (mgmr_countdown(t.RecordOpenTimer)) TICK_CALL(record_ctrl_open_time_proc);
    if (mgmr_countdown(t.RecordOpenActDeadlineTimer)) {
        changed |= is_on(TICK_CALL(record_ctrl_open_deadline_time_proc));
    }
    if (mgmr_countdown(t.RecordCloseActDeadlineTimer)) {
        changed |= is_on(TICK_CALL(record_ctrl_close_deadline_time_proc));
    }
    changed |= is_on(TICK_CALL(proj_brd_action_proc));
    if (mgmr_countdown(t.PrjClosingTimer)) changed |= is_on(TICK_CALL(proj_ctrl_power_off_time_proc));
    if (mgmr_countdown(t.HdbtPrjClosingTimer)) changed |= is_on(TICK_CALL(hdbt_proj_ctrl_power_off_time_proc));
    return changed;
}

// The 5-second keep-alive; the PC-link heartbeat runs every tick.
void tick_keep_alive(tMgmrTimers& t)
{
    bool running = t.gKeepAliveTimeNum != 0;
    if (mgmr_countdown(t.gKeepAliveTimeNum)) {
        t.gKeepAliveTimeNum = MGMR_KEEP_ALIVE_PERIOD;
        TICK_CALL(AnnounceTimerProc);
        if (sys_cfg_get_usb_com_ctrl_intf_type() == eUSB_SERIAL_CTRL_TYPE_RS485_ENV_PARA &&
            ++t.envSensorTimes >= ENV_REPORT_EVERY) {
            t.envSensorTimes = 0;
            tick_pub_state(eDEV_ST_REP_TYPE_ENV_PARA);
        }
        TICK_CALL(hdbt_prj_action_proc);
        TICK_CALL(CntCtrlSendDspCfgToPanel);
        if (t.ReqQrcodeFlag != 0 && is_on(IsDevOnLine())) TICK_CALL(PubDevQrcodeReqToServer);
    }
    if (running) TICK_CALL(LinkagePcHbTimerProc);
}

// Panel time calibration every 5 ticks.
void tick_rf_time_cal(tMgmrTimers& t)
{
    if (!mgmr_countdown(t.KEEP_RF_TIME_CAL_NUM)) return;
    t.KEEP_RF_TIME_CAL_NUM = MGMR_RF_TIME_CAL_PERIOD;
    TICK_CALL(CntMakeRfTimeCal);
    if (++t.envCnt >= ENV_REPORT_EVERY) {
        t.envCnt = 0;
        TICK_CALL(CntCtrlSendEvnParaToPanel);
    }
}

// Class-over alarm, unless the room is powered by an inserted card.
void tick_class_over(tMgmrTimers& t)
{
    uint8_t pwrOpt;
    {
        auto cfg = sys_cfg_get_sys_cfg();
        pwrOpt = static_cast<uint8_t>((cfg->system_cfg >> 4) & 0x0F);
    }
    if (pwrOpt == CNT_SYS_PWR_OPT_TYPE_INSERT_IC) return;
    TICK_CALL(class_over_alarm_handler);
    if (!is_on(sys_state_get_sys_power()) || sys_state_get_class_over_alarm_flag() == 0) return;
    if (mgmr_countdown(t.gClassOverTime)) TICK_CALL(class_over_time_out_proc);
}

// Work of the board variant, then the cable electric clock.
bool tick_board_work(eCntArchType arch)
{
    bool changed = false;
    if (arch == CNT_ARCH_TYPE_ALL_IN_PC || arch == CNT_ARCH_TYPE_ALL_IN_PC_V20) {
        changed = is_on(TICK_CALL(all_in_pc_act_timer_proc));
        TICK_CALL(all_in_one_pc_hdmi_signal_detect);
    } else if (arch == CNT_ARCH_TYPE_NEW_V30_VTX) {
        changed = is_on(TICK_CALL(all_in_pc_act_timer_proc));
        TICK_CALL(cnt_v3_main_board_hdmi_signal_detect);
    }
    if (!(arch == CNT_ARCH_TYPE_QM_XX && dev_is_qm73_device() != 0)) TICK_CALL(proc_elec_clock);
    return changed;
}

}  // namespace

void tick_set_trace(tTickTraceFn fn)
{
    g_tickTrace.store(fn);
}

void tick_note(const char* name)
{
    tTickTraceFn fn = g_tickTrace.load();
    if (fn != nullptr) fn(name);
}

void tick_note_arg(const char* name, uint32_t arg)
{
    tTickTraceFn fn = g_tickTrace.load();
    if (fn == nullptr) return;
    char buf[128];
    snprintf(buf, sizeof buf, "%s(0x%X)", name, static_cast<unsigned>(arg));
    fn(buf);
}

void tick_pub_state(uint32_t stMask)
{
    tick_note_arg("PubDeviceStateUpdateToServer", stMask);
    PubDeviceStateUpdateToServer(stMask);
}

eOsBool sys_ctrl_timer_handler()
{
    tMgmrTimers& t = cnt_mgmr().timers;
    bool changed = false;
    const eCntArchType arch = GetCntArchType();

    // Conference-screen settings, read once for the screens' step below.
    const huaWeiScreenCfgInfo_t huaweiCfg = sys_cfg_get_huawei_screen_cfg();

    // Watchdog.
    cnt_wdg_kick();

    // Settings write-back.
    flush_cfg_eeprom();

    // Display settings, panel logo, fan and embedded EDID.
    tick_display_cfg();
    tick_panel_logo(t);
    qm74_fan_ctrl_proc(t);
    tick_embedded_edid();

    // Audio routing after power-on.
    if (mgmr_countdown(t.gMicOpenDelayTime)) {
        if (sys_state_get_cur_audio() != eAUDIO_TYPE_AUDIO_BRDCST && is_on(sys_state_get_mic_state())) {
            TICK_CALL(CntCtrlSetAudio);
        }
    }

    // Projector video output after an input change.
    if (mgmr_countdown(t.VideoChSwitchTimer)) TICK_CALL(proj_video_channel_switch_time_proc);

    // Running-time counters.
    tick_running_times(arch);

    cnt_power_interface_cfg powerIf;
    {
        auto pi = sys_cfg_get_power_interface_cfg();
        powerIf = *pi;
    }

    // Screen stop after a scroll.
    if (powerIf.screenPowerInterface == ePOWER_INTERFACE_SCREEN && arch != CNT_ARCH_TYPE_ALL_IN_PC &&
        arch != CNT_ARCH_TYPE_QM_XX && mgmr_countdown(t.ScrnTimer)) {
        TICK_CALL(scrn_ctrl_auto_scroll_stop);
        changed = true;
    }

    // External power.
    tick_ext_pwr(powerIf);
    changed |= is_on(TICK_CALL(ext_pwr_off_delay_time_proc));

    // Electric lock.
    changed |= tick_ele_lock(t, arch);

    // Screen state report, once per change.
    uint8_t screenSt = static_cast<uint8_t>(sys_state_get_screen_state());
    if (screenSt != t.screenStateTemp) {
        t.screenStateTemp = screenSt;
        tick_pub_state(eDEV_ST_REP_TYPE_PRJ_PWR);
    }

    // Projector and recorder countdowns.
    changed |= tick_prj_rec_timers(t);

    // Card keep-alive (a power-off counts as a change).
    changed |= is_on(TICK_CALL(proc_ic_id_keep_alive));

    // Conference screens.
    if (huaweiCfg.screenNum != 0) TICK_CALL(proc_huawei_screen_timer);

    // Periodic work of other modules.
    TICK_CALL(offline_ctrl_proc_timer);
    TICK_CALL(DevP2PConnTimeTick);
    TICK_CALL(RfDevHbTimerProc);
    TICK_CALL(dev_pwr_st_report_proc_timer);

    // Keep-alive and panel time calibration.
    tick_keep_alive(t);
    tick_rf_time_cal(t);

    // Local card check when the server did not answer.
    if (mgmr_countdown(t.IcDataAuthTimer)) TICK_CALL(proc_ic_info_auth_after_time_out);

    // Class-over alarm and the board variant's own work.
    tick_class_over(t);
    changed |= tick_board_work(arch);

    // Wake-on-LAN to the linked PC and its retry.
    if (mgmr_countdown(t.LinkPcWolTimer)) TICK_CALL(cnt_send_wol_to_pc);
    TICK_CALL(link_pc_wol_update_delay_time);

    // RF linkage delays.
    TICK_CALL(proc_rf_dev_linkage_timer);

    // Recorder power-on after the room's power-on.
    if (mgmr_countdown(t.RecPwrOnTimer)) {
        tick_note_arg("ProcCntRecActReq", eHOST_TO_REC_CMD_TYPE_PWR_ON);
        ProcCntRecActReq(eHOST_TO_REC_CMD_TYPE_PWR_ON);
    }

    // Broadcast audio relay.
    TICK_CALL(proc_aud_brd_switch_timer);

    // Give up waiting for the PC.
    if (mgmr_countdown(t.gPcLedFlashTimer)) TICK_CALL(pc_led_flash_time_proc);

    // Charging stand and auxiliary devices.
    tick_charge_stub_step(t);
    tick_aux_dev_step();

    // HDMI signal detection.
    TICK_CALL(cnt_hdmi_signal_auto_detect_proc);

    // I/O-input events.
    TICK_CALL(IoHighEventTimerProc);
    TICK_CALL(IoLowEventTimerProc);

    // Local-link snapshot.
    tick_local_server_step();

    return changed ? eOS_TRUE : eOS_FALSE;
}
