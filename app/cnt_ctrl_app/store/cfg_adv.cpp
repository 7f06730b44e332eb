// The advanced settings record (sysAdvCfg).
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_internal.h"
#include "lib/records/record_file.h"
#include "lib/records/records_defaults.h"
#include "lib/sys_services/sys_services.h"

namespace {

CfgRecord<cnt_sys_adv_cfg> gSysAdvCfg;

void correct_in_memory(cnt_sys_adv_cfg* a)
{
    if (a->micNum == 0) a->micNum = 1;
    if (a->faceAiTimeoutVal < 300) a->faceAiTimeoutVal = 300;
}

}  // namespace

// Reads sysAdvCfg with the load corrections. With upgrade set, a file of the
// older form is upgraded once on disk. The read result (bytes or <0).
long cfg_read_adv_file(cnt_sys_adv_cfg* a, bool upgrade)
{
    std::memset(a, 0, sizeof *a);
    long n = record_file_read(REC_PATH_SYS_ADV, a, sizeof *a);
    if (n < 0) return n;
    if (a->input1Type == 0 && a->input2Type == 0) {
        if (upgrade) std::printf("update adv cfig\n");
        a->input3Type = 2;
        a->faceAiTimeoutVal = 300;
        a->input2Type = 1;
        if (upgrade) cfg_write_record(REC_PATH_SYS_ADV, a, sizeof *a);
    }
    correct_in_memory(a);
    return n;
}

void load_sys_adv_cfg()
{
    cnt_sys_adv_cfg a;
    if (cfg_read_adv_file(&a, true) < 0) {
        records_main_dft_sys_adv_cfg(&a);
        gSysAdvCfg.lock();
        gSysAdvCfg.data = a;
        record_file_write(REC_PATH_SYS_ADV, &a, sizeof a);
        gSysAdvCfg.unlock();
        SysEventLogSetEnabled(a.sysLogEnable != 0);
        cfg_err_read(REC_PATH_SYS_ADV);
        return;
    }
    gSysAdvCfg.with([&](cnt_sys_adv_cfg& c) { c = a; });
    SysEventLogSetEnabled(a.sysLogEnable != 0);
}

void save_sys_adv_cfg(const cnt_sys_adv_cfg* cfg)
{
    if (cfg == nullptr) return;
    uint8_t oldLog = gSysAdvCfg.with([](const cnt_sys_adv_cfg& c) { return c.sysLogEnable; });
    if (cfg->sysLogEnable != oldLog) {
        if (cfg->sysLogEnable != 0) {
            WriteStringInfoToSysLogFile("[Log Enable Events] enable...");
        } else {
            WriteStringInfoToSysLogFile("[Log Disable Events] disable...");
        }
    }
    gSysAdvCfg.lock();
    gSysAdvCfg.data = *cfg;
    cfg_write_record(REC_PATH_SYS_ADV, &gSysAdvCfg.data, sizeof gSysAdvCfg.data);
    gSysAdvCfg.unlock();
    SysEventLogSetEnabled(cfg->sysLogEnable != 0);
}

StoreGuard<const cnt_sys_adv_cfg> sys_cfg_get_adv_cfg()
{
    return gSysAdvCfg.guard();
}

cnt_sys_adv_cfg sys_cfg_get_adv_cfg_copy()
{
    return gSysAdvCfg.copy();
}

int sys_cfg_get_lcd_dft_src()
{
    return gSysAdvCfg.with([](cnt_sys_adv_cfg& c) {
        if (c.lcdSrc < 1 || c.lcdSrc > 3) c.lcdSrc = 1;
        return static_cast<int>(c.lcdSrc);
    });
}

int sys_state_get_ic_card_offline_pwr_off_delay_time()
{
    return gSysAdvCfg.with([](cnt_sys_adv_cfg& c) {
        if (c.icPowerOffDelay <= 4) c.icPowerOffDelay = 5;
        return static_cast<int>(c.icPowerOffDelay);
    });
}

int sys_cfg_get_vx61_scn_ctrl_flag()
{
    return gSysAdvCfg.with([](const cnt_sys_adv_cfg& c) { return c.vx61RfCtrl == 0 ? 1 : 0; });
}

int sys_cfg_get_telnet_enable_flag()
{
    return gSysAdvCfg.with([](const cnt_sys_adv_cfg& c) { return c.telnetDisable == 0 ? 1 : 0; });
}

StoreGuard<const char> sys_cfg_get_phone_number()
{
    return StoreGuard<const char>(gSysAdvCfg.data.phone, &gSysAdvCfg.mu);
}

#define ADV_GETTER(fn, field)                                                                       \
    int fn()                                                                                        \
    {                                                                                               \
        return gSysAdvCfg.with([](const cnt_sys_adv_cfg& c) { return static_cast<int>(c.field); }); \
    }

ADV_GETTER(sys_cfg_get_ext_pwr_delay, extPwrDelay)
ADV_GETTER(sys_cfg_get_ele_lock_delay, eleLockDelay)
ADV_GETTER(sys_cfg_get_vx62_lcd_delay, vx62lcdDelay)
ADV_GETTER(sys_cfg_get_ext_pwr_link_brd_flag, expPwrLinkBrd)
ADV_GETTER(sys_cfg_get_vx62_prj_ctrl, vx62PrjCtrl)
ADV_GETTER(sys_cfg_get_aud_brd_switch_en_flag, audSwitchEnFlag)
ADV_GETTER(sys_cfg_get_ele_locker_gpio_level_type, elelockLevel)
ADV_GETTER(sys_cfg_get_igmp_version_type, igmpVer)
ADV_GETTER(sys_cfg_get_amp_type, ampType)
ADV_GETTER(sys_cfg_get_main_disp_info, prjDispType)
ADV_GETTER(sys_cfg_get_sec_disp_info, lcdDispType)
ADV_GETTER(sys_cfg_get_prj_alarm_dis_flag, prjAlarmDis)
ADV_GETTER(sys_cfg_get_prj2_ctrl_intf_type, prj2CtrlIntfType)
ADV_GETTER(sys_cfg_get_ext_com_ctrl_intf_type, extComCtrlType)
ADV_GETTER(sys_cfg_get_usb_com_ctrl_intf_type, usb2SerialCtrlType)
ADV_GETTER(sys_cfg_get_language_switch_disable_flag, langDis)
ADV_GETTER(sys_cfg_get_sys_pwr_off_lock_time, pwrOffLockTime)
ADV_GETTER(sys_cfg_get_mic_num, micNum)
ADV_GETTER(sys_cfg_get_mic_alarm_disable_flag, micAlarmDisFlag)
ADV_GETTER(sys_cfg_get_wireless_mic_dis_dsp_flag, micDisDspF)
ADV_GETTER(sys_cfg_get_auto_chnnl_switch_en_flag, autoChnSwitchF)
ADV_GETTER(sys_cfg_get_pwr_off_rf_device_dis_flag, rfDisAfterPwrOffF)
ADV_GETTER(sys_cfg_get_io_high_event_link_enable_flag_cfg, ioHighEventEnFlag)
ADV_GETTER(sys_cfg_get_io_high_event_cnt_pwr_act_cfg, ioHighLinkCntAct)
ADV_GETTER(sys_cfg_get_io_low_event_cnt_pwr_act_cfg, ioLowLinkCntAct)
ADV_GETTER(sys_cfg_get_io_high_event_detect_time_cfg, ioHighDetectTime)
ADV_GETTER(sys_cfg_get_io_low_event_link_enable_flag_cfg, ioLowEventEnFlag)
ADV_GETTER(sys_cfg_get_io_low_event_detect_time_cfg, ioLowDetectTime)
ADV_GETTER(sys_cfg_get_face_ai_en_flag, faceAiEnFlag)
ADV_GETTER(sys_cfg_get_face_token_type, faceAiType)
ADV_GETTER(sys_cfg_get_face_ai_pwr_off_delay, faceAiTimeoutVal)
ADV_GETTER(sys_cfg_get_panel_beep_enable_flag, panelBeepEnFlag)
ADV_GETTER(sys_cfg_get_user_feedback_enable_flag, userFeedbackEnFlag)
ADV_GETTER(sys_cfg_get_brd_force_prj_on_flag, brdForcePrjOnEnFlag)
ADV_GETTER(sys_cfg_get_sys_offline_panel_power_on_disble, offlinePanelPowerOnDis)
ADV_GETTER(sys_cfg_get_ele_clock_cfg_disable_flag, elecClockDisFlag)
ADV_GETTER(sys_cfg_get_wireless_mic_shield_wired_mic_flag, wirelessMicDisWiredMicF)
ADV_GETTER(sys_cfg_get_wireless_5G_mic_enable_flag, wireless5gMicEnFlag)
ADV_GETTER(sys_cfg_get_class_over_alarm_time, classOverDelay)
ADV_GETTER(sys_cfg_get_mic_voice_limit_value, micLimitVal)
ADV_GETTER(sys_cfg_get_extend_class_over_delay_alarm_time, extendClassOverDelay)
ADV_GETTER(sys_cfg_get_class_over_delay_voice_reminder_dis_flag, delayedVoiceReminderDis)
ADV_GETTER(sys_cfg_get_is_force_brd_vol_adj, forceBrdVolAdj)
ADV_GETTER(sys_cfg_get_same_disp_switch_en_flag, sameDispSwitchF)
ADV_GETTER(sys_cfg_get_auto_chnnl_switch_delay, autoChnSwitchDelay)
ADV_GETTER(sys_cfg_get_chnl_async_switch_send_en_flag, chnlAsyncSwitchSendF)
ADV_GETTER(sys_cfg_get_scrn_link_prj_disable_flag, scrnLinkPrjDis)
ADV_GETTER(sys_cfg_get_sys_pwr_on_lock_time, pwrOnLockTime)
ADV_GETTER(sys_cfg_get_mic_lock_delay, micLockDelay)
ADV_GETTER(sys_cfg_get_sys_log_enable_flag, sysLogEnable)
ADV_GETTER(sys_cfg_get_pwr_off_qm74_mic_dis_flag, qm74PwrOffMicDis)
