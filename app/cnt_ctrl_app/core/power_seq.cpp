// Power-on and power-off sequences of the room, and the external power-off
// delay.
#include "app/cnt_ctrl_app/core/power_seq.h"

#include <cstdio>
#include <initializer_list>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/brd_audio.h"
#include "app/cnt_ctrl_app/core/class_over.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/pc_ctrl.h"
#include "app/cnt_ctrl_app/core/prj_input.h"
#include "app/cnt_ctrl_app/core/prj_power.h"
#include "app/cnt_ctrl_app/core/recorder_ctrl.h"
#include "app/cnt_ctrl_app/core/third_aud_ctrl.h"
#include "app/cnt_ctrl_app/core/video_route.h"
#include "app/cnt_ctrl_app/devices/cnt_audio.h"
#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/ep9442.h"
#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_tx_rf.h"
#include "app/cnt_ctrl_app/server/local_server_link.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr uint32_t MIC_OPEN_DELAY_S = 8;
constexpr uint32_t PRJ_PWR_ON_RETRY_S = 2;
constexpr uint32_t ALL_IN_PC_PWR_ON_CHK_S = 20;
constexpr uint32_t ALL_IN_PC_PWR_OFF_CHK_S = 60;
constexpr uint32_t REC_PWR_ON_DELAY_S = 5;
constexpr uint32_t MIC_ALARM_AFTER_PWR_OFF_S = 5;
constexpr uint32_t EXT_PWR_OFF_DEFAULT_S = 120;
constexpr uint8_t RF_LOCAL_ACT_PWR_ON = 201;
constexpr uint8_t RF_LOCAL_ACT_PWR_OFF = 200;
constexpr uint16_t FACE_AI_MSG_RESET_FACE_DATA = 1;
constexpr int PC_SHUT_DOWN = 2;

// Call sites of the "in %s,%d" log lines.
constexpr int SITE_FIRST_PRJ = 1;
constexpr int SITE_HDBT_SMART = 2;
constexpr int SITE_HDBT_LINKAGE = 3;

bool on(eOsBool v)
{
    return v != eOS_FALSE;
}

cnt_power_interface_cfg power_interfaces()
{
    auto g = sys_cfg_get_power_interface_cfg();
    cnt_power_interface_cfg c{};
    if (g) c = *g;
    return c;
}

bool arch_in(eCntArchType a, std::initializer_list<eCntArchType> set)
{
    for (eCntArchType s : set) {
        if (a == s) return true;
    }
    return false;
}

bool is_all_in_pc_board(eCntArchType a)
{
    return arch_in(a, {CNT_ARCH_TYPE_ALL_IN_PC, CNT_ARCH_TYPE_NEW_V30_VTX, CNT_ARCH_TYPE_ALL_IN_PC_V20});
}

bool audio_is_brdcst()
{
    return sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST;
}

// The class-over alarm starts again from its full countdown.
void restart_class_over_alarm()
{
    class_over_alarm_loop_timer_init();
    sys_state_set_class_over_alarm_act_flag(0);
    sys_state_set_class_over_alarm_flag(0);
    cnt_mgmr().timers.gClassOverTime = MGMR_CLASS_OVER_TIME;
}

void default_source_led(int src, tMgmrProcs& p)
{
    if (src == eAV_SRC_LAPTOP) {
        p.CntCtrlSetLed(LED_LAPTOP, 1);
    } else if (src == eAV_SRC_VDP) {
        p.CntCtrlSetLed(LED_VDP, 1);
    } else if (src == eAV_SRC_PC) {
        p.CntCtrlSetLed(LED_PC, 1);
    }
}

void power_on_second_display(eCntArchType arch, tMgmrProcs& p)
{
    int src = sys_cfg_get_lcd_dft_src();
    const int def = sys_state_get_def_av();
    if (sys_cfg_get_class_type() == eCLASS_TYPE_MULTI_SCREENS_CLASS) {
        sys_state_set_multi_sceen_class_same_disp_flag(eOS_TRUE);
        p.CntCtrlSetLed(LED_SAME_DISP, 1);
        src = def;
    } else if (sys_cfg_get_same_disp_switch_en_flag() != 0) {
        sys_state_set_multi_sceen_class_same_disp_flag(eOS_FALSE);
        p.CntCtrlSetLed(LED_SAME_DISP, 0);
        src = def;
    } else {
        sys_state_set_multi_sceen_class_same_disp_flag(eOS_FALSE);
        p.CntCtrlSetLed(LED_SAME_DISP, 0);
        if ((arch == CNT_ARCH_TYPE_OLD_VTX || arch == CNT_ARCH_TYPE_NEW_V25_VTX) && src == ePRJ_INPUT_TYPE_LAPTOP) {
            src = ePRJ_INPUT_TYPE_PC;
        }
    }
    proc_sec_disp_input(src);
}

void power_on_hdbt_prj(tMgmrProcs& p)
{
    const bool linkage = sys_cfg_is_hdbt_linkage_open() != 0;
    if (sys_cfg_get_class_type() == eCLASS_TYPE_SMART_CLASS) {
        if (on(sys_state_get_cnt_all_pwr_on_flag()) || (linkage && !on(sys_state_get_vx63_pwr_key_flag()))) {
            WriteFlaggedEventLine("[Hdbt-Proj Open Events] in %s,%d", "sys_ctrl_power_on", SITE_HDBT_SMART);
            hdbt_proj_ctrl_power_on();
            sys_state_set_cnt_all_pwr_on_flag(eOS_TRUE);
            p.CntCtrlSetLed(LED_COMMON_CLASS, 0);
            p.CntCtrlSetLed(LED_SMART_CLASS, 1);
        } else {
            sys_state_set_cnt_all_pwr_on_flag(eOS_FALSE);
            p.CntCtrlSetLed(LED_COMMON_CLASS, 1);
            p.CntCtrlSetLed(LED_SMART_CLASS, 0);
        }
    } else if (linkage) {
        WriteFlaggedEventLine("[Hdbt-Proj Open Events] in %s,%d", "sys_ctrl_power_on", SITE_HDBT_LINKAGE);
        hdbt_proj_ctrl_power_on();
    }
}

void power_on_pcs(eCntArchType arch, tMgmrProcs& p)
{
    if (sys_cfg_is_pc_linkage_open() == 0) return;
    CntMgmr& m = cnt_mgmr();
    if (is_all_in_pc_board(arch)) {
        m.timers.AllInPcPwrOnChkTimer = ALL_IN_PC_PWR_ON_CHK_S;
        press_pc_button_200ms(true, "sys_ctrl_power_on");
        printf("start to open linkage pc !!!!!!!!\n");
        WriteFlaggedEventLine("[PC Ctrl Events] in %s: start to open linkage pc !!!!!!!!", "sys_ctrl_power_on");
        sys_state_set_pc_link_try_open_pwr_flag(1);
    }
    uint8_t linkage = 0;
    {
        auto pc = sys_cfg_get_pc_linkage_cfg();
        if (pc) linkage = pc->linkage;
    }
    if (linkage != 0) {
        cnt_send_wol_to_pc();
        m.gPcPwrStat = eCNT_CTRL_PC_PWR_STAT_OPENING;
        sys_state_set_cnt_local_pc_state(eCNT_CTRL_PC_PWR_STAT_OPENING);
        m.timers.gPcLedFlashTimer = PC_LED_FLASH_S;
        p.CntCtrlSetLed(LED_VIDEO, 0);
        m.timers.LinkPcWolTimer = LINK_PC_WOL_S;
        p.CntCtrlSetLed(LED_VIDEO, 2);
        p.CntCtrlSetLed(LED_ALL_IN_ONE_PC_PWR, 0);
        p.CntCtrlSetLed(LED_ALL_IN_ONE_PC_PWR, 2);
    }
}

// Panel LEDs of a room that has just come on.
void power_on_leds(tMgmrProcs& p)
{
    const bool trouble = sys_state_get_manual_trouble() == 1;
    const int classType = sys_cfg_get_class_type();
    if (classType == eCLASS_TYPE_COMMON_CLASS || classType == eCLASS_TYPE_MULTI_SCREENS_CLASS) {
        p.CntCtrlSetLed(LED_ONLY_AUDIO_AMP, 0);
        p.CntCtrlSetLed(LED_SMART_CLASS, trouble ? 0 : 1);
    }
    p.CntCtrlSetLed(LED_POWER, trouble ? 2 : 1);
    p.CntCtrlSetLed(LED_CLASS_OVER, 0);
}

// The whole power-on of a room that is off.
void power_on_from_off()
{
    CntMgmr& m = cnt_mgmr();
    tMgmrProcs& p = m.procs;
    const eCntArchType arch = GetCntArchType();
    const bool qm74 = on(IsQm74DevType());

    load_system_state();
    if (!on(sys_state_get_only_aud_amp_on_flag())) {
        decoder_mcu_state_set(1);
        m.timers.gMicOpenDelayTime = MIC_OPEN_DELAY_S;
    }
    if (sys_cfg_get_auto_chnnl_switch_en_flag() != 0) {
        for (int port : {1, 2, 0, 3}) Ep9442EnablePortPower(port);
        m.video.gCntHdmiSt.pwrLockTime = static_cast<uint8_t>(sys_cfg_get_auto_chnnl_switch_delay());
    }
    sys_state_set_magic_id(getRandNumFromSys());

    int def = sys_cfg_get_dft_av();
    sys_state_set_def_av(static_cast<eAvSrcType>(def));
    default_source_led(def, p);
    if (arch == CNT_ARCH_TYPE_ALL_IN_PC_V20 || arch == CNT_ARCH_TYPE_ALL_IN_PC) {
        all_in_one_pc_mon_ctrl_set_input(eHDMI_INPUT_TYPE_PC_HDMI);
        if (def == eAV_SRC_VDP) {
            def = eAV_SRC_PC;
            sys_state_set_def_av(static_cast<eAvSrcType>(def));
        }
    }

    if (!qm74) {
        const uint8_t micVol = static_cast<uint8_t>(sys_cfg_get_dft_mic_vol());
        sys_state_set_mic_vol(micVol);
        CntCtrlSendAudInfoToPanel(CNT_AUD_TYPE_MIC, micVol);
    } else if (sys_cfg_get_pwr_off_qm74_mic_dis_flag() != 0) {
        sys_state_set_mic_vol(static_cast<uint8_t>(sys_cfg_get_dft_mic_vol()));
    }
    const uint8_t audVol = static_cast<uint8_t>(sys_cfg_get_dft_audio_vol());
    sys_state_set_audio_vol(audVol);
    CntCtrlSendAudInfoToPanel(CNT_AUD_TYPE_MAIN, audVol);

    if (!audio_is_brdcst()) {
        sys_state_set_cur_audio(static_cast<eAudiotType>(def));
        sys_state_set_mute(eOS_FALSE);
        CntCtrlSetAudio();
    }

    sys_state_set_sys_power(eOS_TRUE);

    if (sys_state_get_cur_proj() != ePRJ_INPUT_TYPE_VEDIO) proj_ctrl_set_input(def);
    sys_state_set_last_proj(sys_state_get_cur_proj());
    if (sys_cfg_get_cnt_embedid_cfg() != 0) m.timers.VideoChSwitchTimer = 1;
    Ep9442EnableSecTxPort();
    power_on_second_display(arch, p);

    const cnt_power_interface_cfg pi = power_interfaces();
    m.timers.ExtPwrOffTimer = 0;
    if (pi.extendPowerInterface == ePOWER_INTERFACE_EXTEND_POWER) ext_pwr1_ctrl_on();
    ext_pwr2_ctrl_on();

    if (sys_cfg_get_aud_brd_switch_en_flag() != 0) {
        aud_brd_chn_switch(eAUD_BRD_CHN_TYPE_CNT);
    } else {
        ele_lock_set(1);
        m.timers.ExtLockPwrTimer = static_cast<uint32_t>(sys_cfg_get_ele_lock_delay());
        sys_state_set_lock_state(eOS_TRUE);
        p.CntCtrlSetLed(LED_ELE_LOCK, 1);
    }

    if (sys_cfg_is_prj_linkage_open() != 0 || sys_cfg_get_class_type() == eCLASS_TYPE_SMART_CLASS || qm74) {
        m.timers.PrjPwrOnTimer = PRJ_PWR_ON_RETRY_S;
        WriteFlaggedEventLine("[First-Proj Open Events] in %s,%d", "sys_ctrl_power_on", SITE_FIRST_PRJ);
        proj_ctrl_power_on();
    }
    power_on_hdbt_prj(p);
    power_on_pcs(arch, p);
    power_on_leds(p);

    if (qm74) {
        sys_state_set_mic_state(eOS_TRUE);
        p.CntCtrlSetLed(LED_MIC_STATE, 1);
        m.timers.gMicOpenDelayTime = 0;
        CntCtrlSetAudio();
    } else if (sys_cfg_is_mic_linkage_open() != 0 && arch != CNT_ARCH_TYPE_QM_XX) {
        sys_state_set_mic_state(eOS_TRUE);
        p.CntCtrlSetLed(LED_MIC_STATE, 1);
    }

    if (pi.screenPowerInterface != ePOWER_INTERFACE_SHIELD_DEVICE) cnt_local_ext_pwr3_ctrl_on();
    p.proc_rf_dev_linkage(1);
    if (sys_cfg_get_embeded_rec_dev_flag() != 0 && sys_cfg_get_rec_pwr_linkage_flag() != 0) {
        p.CntCtrlSetLed(LED_REC_PWR_OFF, 0);
        m.timers.RecPwrOnTimer = REC_PWR_ON_DELAY_S;
    }

    sys_state_set_only_aud_amp_on_flag(eOS_FALSE);
    restart_class_over_alarm();
    sys_state_set_rf_dev_cur_local_act(0, RF_LOCAL_ACT_PWR_ON);
    CntCtrlSendPanelRfDevCtrl();
    CntCtrlSendChargeStubAlarmNotifyToLocalServer(0);
    ProcCntThirdAudioAction(eTHIRD_AUD_DEV_ALL, eTHIRD_AUD_CTRL_SYSTEM_PWRON);
    WriteFlaggedEventLine("[Sys Pwron Events] pwron...");
}

void power_off_mics(tMgmrProcs& p)
{
    CntMgmr& m = cnt_mgmr();
    const bool keepMics =
        on(IsQm74DevType()) && central_ctrl_get_sys_enable_stat() != 0 && sys_cfg_get_pwr_off_qm74_mic_dis_flag() == 0;
    if (!keepMics) {
        sys_state_set_mic_state(eOS_FALSE);
        decoder_mcu_state_set(0);
        m.timers.gMicOpenDelayTime = 0;
        p.CntCtrlSetLed(LED_MIC_STATE, 0);
    } else if (!on(sys_state_get_mic_state())) {
        p.CntCtrlSetLed(LED_MIC_STATE, 1);
        sys_state_set_mic_state(eOS_TRUE);
        decoder_mcu_state_set(0);
        m.timers.gMicOpenDelayTime = 0;
    }
}

void power_off_all_in_pc()
{
    CntMgmr& m = cnt_mgmr();
    if (!is_all_in_pc_board(GetCntArchType()) || !on(AllinPcIsOpen())) return;
    m.timers.AllInPcPwrOffChkTimer = ALL_IN_PC_PWR_OFF_CHK_S;
    press_pc_button_200ms();
    printf("start to close linkage pc !!!!!!!!\n");
    WriteFlaggedEventLine("[PC Ctrl Events] in %s: start to close linkage pc !!!!!!!!", "sys_ctrl_power_off");
    sys_state_set_pc_link_try_open_pwr_flag(0);
}

void power_off_from_on()
{
    CntMgmr& m = cnt_mgmr();
    tMgmrProcs& p = m.procs;
    const eCntArchType arch = GetCntArchType();

    sys_state_set_pc_link_try_open_pwr_flag(0);
    for (int led : {LED_PC, LED_LAPTOP, LED_VDP, LED_SAME_DISP, LED_COMMON_CLASS, LED_SMART_CLASS}) {
        p.CntCtrlSetLed(led, 0);
    }
    p.CntCtrlSetLed(LED_CLASS_OVER, 1);
    p.CntCtrlSetLed(LED_ONLY_AUDIO_AMP, 0);
    p.CntCtrlSetLed(LED_SMART_CLASS, 0);
    power_off_mics(p);
    sys_state_set_mute(eOS_FALSE);
    p.CntCtrlSetLed(LED_AUDIO_MUTE, 0);
    if (!audio_is_brdcst()) sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_NONE);
    CntCtrlSetAudio();
    p.SendPowerOffCmd();
    p.SendInfoTolinkagePc(PC_SHUT_DOWN);
    if (!audio_is_brdcst()) ext_pwr2_ctrl_off();
    save_system_state();
    sys_state_set_sys_power(eOS_FALSE);
    p.SendMsgToFaceAiMgmt(FACE_AI_MSG_RESET_FACE_DATA, nullptr, 0);
    p.CntCtrlSetLed(LED_POWER, sys_state_get_manual_trouble() == 1 ? 4 : 3);
    power_off_all_in_pc();
    ic_auth_info_clear();
    if (arch != CNT_ARCH_TYPE_QM_XX && power_interfaces().screenPowerInterface != ePOWER_INTERFACE_SHIELD_DEVICE) {
        cnt_local_ext_pwr3_ctrl_off();
    }
    p.proc_rf_dev_linkage(0);
    if (sys_cfg_get_embeded_rec_dev_flag() != 0) {
        p.CntCtrlSetLed(LED_REC_PWR_ON, 0);
        p.ProcCntRecActReq(eHOST_TO_REC_CMD_TYPE_PWR_OFF);
    }
    const bool brdSwitch = sys_cfg_get_aud_brd_switch_en_flag() != 0;
    if (brdSwitch && !audio_is_brdcst()) aud_brd_chn_switch(eAUD_BRD_CHN_TYPE_ANG_BRD);
    m.timers.gCntMicAlarmProcDelayTime = MIC_ALARM_AFTER_PWR_OFF_S;
    sys_state_set_multi_sceen_class_same_disp_flag(eOS_FALSE);
    sys_state_set_cnt_all_pwr_on_flag(eOS_FALSE);
    sys_state_set_vx63_pwr_key_flag(eOS_FALSE);
    sys_state_set_only_aud_amp_on_flag(eOS_FALSE);
    sys_state_set_server_alarm_extend_time_value_sec(0);
    sys_state_set_rf_dev_cur_local_act(0, RF_LOCAL_ACT_PWR_OFF);
    CntCtrlSendPanelRfDevCtrl();
    if (!brdSwitch && sys_state_get_lock_state() != 0 && m.timers.ExtLockPwrTimer == 0) {
        ele_lock_set(0);
        sys_state_set_lock_state(eOS_FALSE);
        p.CntCtrlSetLed(LED_ELE_LOCK, 0);
    }
    ProcCntThirdAudioAction(eTHIRD_AUD_DEV_ALL, eTHIRD_AUD_CTRL_SYSTEM_PWROFF);
    WriteFlaggedEventLine("[Sys Pwroff Events] pwroff...");
}

}  // namespace

void sys_ctrl_power_on()
{
    if (on(sys_state_get_sys_power())) {
        sys_state_set_server_alarm_extend_time_value_sec(0);
        CntCtrlSendClassOverTipsTimeToPanel(0);
        restart_class_over_alarm();
        return;
    }
    power_on_from_off();
}

void sys_ctrl_power_off()
{
    if (on(sys_state_get_only_aud_amp_on_flag()) || on(sys_state_get_sys_power())) {
        power_off_from_on();
        return;
    }
    if (on(IsQm74DevType()) && !on(sys_state_get_mic_state()) && central_ctrl_get_sys_enable_stat() != 0) {
        sys_state_set_mic_state(eOS_TRUE);
        cnt_mgmr().procs.CntCtrlSetLed(LED_MIC_STATE, 1);
        if (!audio_is_brdcst()) CntCtrlSetAudio();
    }
}

eOsBool proc_cnt_smart_class_pwr_on()
{
    if (central_ctrl_get_sys_enable_stat() == 0) return eOS_FALSE;
    tMgmrProcs& p = cnt_mgmr().procs;
    sys_state_set_vx63_pwr_key_flag(eOS_TRUE);
    WriteFlaggedEventLine("[Sys Pwron Events] in %s", "proc_cnt_smart_class_pwr_on");
    sys_ctrl_power_on();
    if (!on(sys_state_get_sys_power())) return eOS_TRUE;

    eOsBool result = eOS_FALSE;
    if (on(sys_state_get_cnt_all_pwr_on_flag())) {
        p.CntCtrlSetLed(LED_COMMON_CLASS, 0);
        p.CntCtrlSetLed(LED_SMART_CLASS, 1);
        if (sys_state_get_hdbt_project_state() == eCNT_CTRL_PRJ_PWR_STAT_OFF) {
            WriteFlaggedEventLine("[Hdbt-Proj Open Events] in %s", "proc_cnt_smart_class_pwr_on");
            hdbt_proj_ctrl_power_on();
            result = eOS_TRUE;
        }
    } else {
        p.CntCtrlSetLed(LED_COMMON_CLASS, 1);
        p.CntCtrlSetLed(LED_SMART_CLASS, 0);
        if (sys_state_get_hdbt_project_state() == eCNT_CTRL_PRJ_PWR_STAT_WORKING) {
            WriteFlaggedEventLine("[Hdbt-Proj Close Events] in %s", "proc_cnt_smart_class_pwr_on");
            hdbt_proj_ctrl_power_off();
            result = eOS_TRUE;
        }
    }
    p.CntCtrlSetLed(LED_CLASS_OVER, 0);
    sys_state_set_only_aud_amp_on_flag(eOS_FALSE);
    return result;
}

void CntStartExtPwrOffDelayTimer()
{
    tMgmrTimers& t = cnt_mgmr().timers;
    if (t.ExtPwrOffTimer != 0) return;
    const int delay = sys_cfg_get_ext_pwr_delay();
    t.ExtPwrOffTimer = delay > 0 ? static_cast<uint32_t>(delay) : EXT_PWR_OFF_DEFAULT_S;
}

eOsBool ext_pwr_off_delay_time_proc()
{
    tMgmrTimers& t = cnt_mgmr().timers;
    if (!mgmr_countdown(t.ExtPwrOffTimer) || on(sys_state_get_sys_power())) return eOS_FALSE;

    const bool brdAudio = audio_is_brdcst();
    if ((!on(sys_get_video_brd_state()) || !brdAudio) && sys_state_get_cur_proj() != ePRJ_INPUT_TYPE_NONE) {
        proj_ctrl_set_input(ePRJ_INPUT_TYPE_NONE);
    }
    sys_state_set_cur_cnt_mon(ePRJ_INPUT_TYPE_NONE);
    cnt_mon_ctrl_set_input();
    cnt_mgmr().procs.CntCtrlSetLed(LED_MON, 0);
    Ep9442DisableSecTxPort();

    if (sys_cfg_get_ext_pwr_link_brd_flag() == 0 || !brdAudio) {
        const bool extendIf = power_interfaces().extendPowerInterface == ePOWER_INTERFACE_EXTEND_POWER;
        if (GetCntArchType() == CNT_ARCH_TYPE_QM_XX) {
            if (sys_state_get_project_state() == eCNT_CTRL_PRJ_PWR_STAT_OFF && extendIf) ext_pwr1_ctrl_off();
        } else if (extendIf) {
            ext_pwr1_ctrl_off();
        }
    }
    return eOS_TRUE;
}
