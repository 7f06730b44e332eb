// Dispatch of power, projector and display messages.
#include <cstdio>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/core/pc_ctrl.h"
#include "app/cnt_ctrl_app/core/power_seq.h"
#include "app/cnt_ctrl_app/core/prj_input.h"
#include "app/cnt_ctrl_app/core/prj_power.h"
#include "app/cnt_ctrl_app/core/pwr_stat.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/server/huawei_screen_queue.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Added to a lamp timer when the lamp goes out while the projector warms up.
constexpr uint32_t PRJ_LAMP_OPENING_EXTRA_S = 70;
// Used when the configured projector power-off delay is 0.
constexpr uint32_t PRJ_LAMP_DEFAULT_DELAY_S = 30;
constexpr uint32_t ALL_IN_PC_PWR_OFF_CHK_S = 60;
// Index under which the HDBT projector's figures are kept in the per-device power statistics.
constexpr uint8_t HDBT_PWR_ST_SLOT = 32;
constexpr uint16_t HUAWEI_SCREEN_MSG_SRC = 10;

tMgmrProcs& procs()
{
    return cnt_mgmr().procs;
}

bool sys_enabled()
{
    return central_ctrl_get_sys_enable_stat() != 0;
}

bool room_on()
{
    return sys_state_get_sys_power() != eOS_FALSE;
}

// The audio source falls back to the default A/V source unless broadcast plays.
void audio_to_default_av_unless_brdcst()
{
    if (sys_state_get_cur_audio() != eAUDIO_TYPE_AUDIO_BRDCST) {
        sys_state_set_cur_audio(static_cast<eAudiotType>(sys_state_get_def_av()));
    }
}

// The amplifier-only power-off.
void sys_ctrl_only_open_amp_audio_power_off()
{
    CntMgmr& m = cnt_mgmr();
    tMgmrProcs& p = m.procs;
    p.CntCtrlSetLed(LED_PC, 0);
    p.CntCtrlSetLed(LED_LAPTOP, 0);
    p.CntCtrlSetLed(LED_VDP, 0);
    p.CntCtrlSetLed(LED_SAME_DISP, 0);
    // Mute and source are both settled before CntCtrlSetAudio, so that the audio path is set up
    // from the final state.
    sys_state_set_mute(eOS_FALSE);
    p.CntCtrlSetLed(LED_AUDIO_MUTE, 0);
    audio_to_default_av_unless_brdcst();
    CntCtrlSetAudio();
    p.SendPowerOffCmd();
    p.SendInfoTolinkagePc(2);
    // The second external output stays on while broadcast is playing.
    if (sys_state_get_cur_audio() != eAUDIO_TYPE_AUDIO_BRDCST) ext_pwr2_ctrl_off();
    // Saved before the power flag is cleared, so the save runs while the room still counts as on.
    save_system_state();
    sys_state_set_sys_power(eOS_FALSE);
    p.SendMsgToFaceAiMgmt(1, nullptr, 0);
    // The power LED gets value 4 while manual trouble is set, otherwise 3.
    p.CntCtrlSetLed(LED_POWER, sys_state_get_manual_trouble() == 1 ? 4 : 3);
    const eCntArchType arch = GetCntArchType();
    // Only these three architectures have their PC shut down here, and only if it is on. The
    // button works as a toggle, so pressing it with the PC off could start it.
    if ((arch == CNT_ARCH_TYPE_ALL_IN_PC || arch == CNT_ARCH_TYPE_NEW_V30_VTX || arch == CNT_ARCH_TYPE_ALL_IN_PC_V20) &&
        AllinPcIsOpen() != eOS_FALSE) {
        printf("enter close pc power timer when system is power off\n");
        WriteFlaggedEventLine("[PC Ctrl Events] in %s: enter close pc power timer when system is power off",
                              "sys_ctrl_only_open_amp_audio_power_off");
        // The check timer is armed with 60 before the button is pressed.
        m.timers.AllInPcPwrOffChkTimer = ALL_IN_PC_PWR_OFF_CHK_S;
        press_pc_button_200ms();
        sys_state_set_pc_link_try_open_pwr_flag(0);
    }
    ic_auth_info_clear();
    if (arch != CNT_ARCH_TYPE_QM_XX) {
        // Stays 0 if no configuration is available, in which case the output is switched off
        // below.
        uint8_t screenIf = 0;
        {
            auto cfg = sys_cfg_get_power_interface_cfg();
            if (cfg) screenIf = cfg->screenPowerInterface;
        }
        // An output that feeds the shield device keeps its power, as that device is switched by
        // its own open and close messages.
        if (screenIf != ePOWER_INTERFACE_SHIELD_DEVICE) cnt_local_ext_pwr3_ctrl_off();
    }
    p.proc_rf_dev_linkage(0);
    if (sys_cfg_get_embeded_rec_dev_flag()) p.ProcCntRecActReq(1);
    sys_state_set_multi_sceen_class_same_disp_flag(eOS_FALSE);
    sys_state_set_cnt_all_pwr_on_flag(eOS_FALSE);
    sys_state_set_vx63_pwr_key_flag(eOS_FALSE);
}

}  // namespace

bool mgmr_on_pwr_on(const tSvcMsg* msg)
{
    if (!sys_enabled()) return false;
    const uint8_t opt = central_ctrl_get_sys_pwr_opt();
    // With option 1 or 2, a key cannot start a room that is off, but other message sources can.
    // With the room already on, the key passes and the sequence runs.
    if ((opt == 1 || opt == 2) && msg->msgSrc == eMSG_SRC_TYPE_KEY && !room_on()) return false;
    sys_ctrl_power_on();
    return true;
}

bool mgmr_on_pwr_off(const tSvcMsg* msg)
{
    (void)msg;
    const CntMgmr& m = cnt_mgmr();
    // All four conditions must hold to refuse: option 2, the room on, authentication succeeded and
    // the card not marked as having left. The source of the message plays no part.
    if (central_ctrl_get_sys_pwr_opt() == 2 && room_on() && m.gIcCardCtrlInfo.authSt == eAUTH_STATUS_SUCC &&
        m.gICcardLeaveFlag == eOS_FALSE) {
        return false;
    }
    sys_ctrl_power_off();
    return true;
}

bool mgmr_on_open_prj(const tSvcMsg* msg)
{
    (void)msg;
    if (!sys_enabled()) return false;
    // On this box the projector key also starts the room, and the room is powered before the
    // projector.
    if (IsQm74DevType() != eOS_FALSE && !room_on()) {
        WriteFlaggedEventLine("[Sys Pwron Events]: caused by first proj open");
        sys_ctrl_power_on();
    }
    proj_ctrl_power_on();
    return true;
}

bool mgmr_on_close_prj(const tSvcMsg* msg)
{
    (void)msg;
    // Checked before the projector is switched off, because only one that is still working takes
    // the room down with it. A running video broadcast keeps the room on.
    if (IsQm74DevType() != eOS_FALSE && room_on() && sys_get_video_brd_state() == eOS_FALSE &&
        sys_state_get_project_state() == eCNT_CTRL_PRJ_PWR_STAT_WORKING) {
        WriteFlaggedEventLine("[Sys Pwroff Events]: caused by first proj close");
        sys_ctrl_power_off();
    }
    // Runs whether or not the room was shut down above.
    proj_ctrl_power_off();
    return true;
}

bool mgmr_on_reset_prj_time(const tSvcMsg* msg)
{
    // Value 0 resets the projector's usage time, and any other value resets the lamp time.
    if (SvcMsgRecord<tSvcByteMsg>(msg).value == 0) {
        sys_state_set_proj_time(0);
    } else {
        sys_state_set_proj_lamp_time(0);
    }
    save_system_state();
    return false;
}

bool mgmr_on_prj_lamp_on(const tSvcMsg* msg)
{
    (void)msg;
    const uint32_t delay = sys_cfg_get_prj_pwr_off_delay();
    // A configured delay of 0 would leave the timer at 0, so 30 is used instead.
    cnt_mgmr().timers.PrjLampTimer = delay != 0 ? delay : PRJ_LAMP_DEFAULT_DELAY_S;
    sys_state_set_proj_lamp(eOS_TRUE);
    // The input is selected now that the lamp is reported on, using the current projection source.
    procs().CntCtrlSendCmdToPrj(cnt_get_prj_input_channel(0, sys_state_get_cur_proj()));
    sys_state_set_proj_trouble(eOS_FALSE);
    return true;
}

bool mgmr_on_prj_lamp_off(const tSvcMsg* msg)
{
    (void)msg;
    sys_state_set_proj_lamp(eOS_FALSE);
    const eCntCtrlPrjPwrStat st = sys_state_get_project_state();
    // A lamp that goes out while the projector is working counts as a fault. The second test
    // avoids setting the flag again.
    if (st == eCNT_CTRL_PRJ_PWR_STAT_WORKING && sys_state_get_proj_trouble() == 0) {
        sys_state_set_proj_trouble(eOS_TRUE);
    }
    // During warm-up the lamp gets more time instead: a timer at 20 becomes 90.
    if (st == eCNT_CTRL_PRJ_PWR_STAT_OPENING) cnt_mgmr().timers.PrjLampTimer += PRJ_LAMP_OPENING_EXTRA_S;
    return true;
}

bool mgmr_on_pwr_st_report(const tSvcMsg* msg)
{
    // The message type is passed along with the count, so the callee can tell which report it
    // belongs to.
    proc_cnt_pwr_st_report(msg->msgType, SvcMsgRecord<tSvcCountMsg>(msg).value.get());
    return false;
}

bool mgmr_on_open_hdbt_prj(const tSvcMsg* msg)
{
    (void)msg;
    hdbt_proj_ctrl_power_on();
    return true;
}

bool mgmr_on_close_hdbt_prj(const tSvcMsg* msg)
{
    (void)msg;
    hdbt_proj_ctrl_power_off();
    return true;
}

bool mgmr_on_hdbt_prj_st_report(const tSvcMsg* msg)
{
    bool configured = false;
    {
        auto cfg = sys_cfg_get_hdbt_cfg();
        // The answer is copied out so that cfg is released at the end of the block. An empty
        // projector type counts as not configured, and the report is then dropped.
        configured = cfg && cfg->projector_type[0] != '\0';
    }
    if (!configured) return false;

    const tSvcHdbtPrjStMsg st = SvcMsgRecord<tSvcHdbtPrjStMsg>(msg);
    const uint8_t kind = st.kind;
    const eOsBool lamp = st.lamp != 0 ? eOS_TRUE : eOS_FALSE;
    const uint16_t idx = st.powerIdx.get();
    const uint32_t period = st.period.get();
    const uint32_t power = st.power.get();

    bool changed = false;
    // The lamp is looked at only for kind 1 and class type 0, and only when it differs from the
    // stored state. A repeated "off" therefore does not add another 70 to the timer.
    if (kind == 1 && sys_cfg_get_class_type() == 0 && lamp != sys_state_get_hdbt_proj_lamp()) {
        if (lamp != eOS_FALSE) {
            sys_state_set_hdbt_proj_lamp(eOS_TRUE);
            sys_state_set_hdbt_prj_trouble(eOS_FALSE);
        } else {
            sys_state_set_hdbt_proj_lamp(eOS_FALSE);
            // This st hides the message record of the same name; the record's fields were copied
            // to locals beforehand.
            const eCntCtrlPrjPwrStat st = sys_state_get_hdbt_project_state();
            if (st == eCNT_CTRL_PRJ_PWR_STAT_WORKING && sys_state_get_hdbt_prj_trouble() == 0) {
                sys_state_set_hdbt_prj_trouble(eOS_TRUE);
            }
            if (st == eCNT_CTRL_PRJ_PWR_STAT_OPENING) {
                cnt_mgmr().timers.HdbtPrjLampTimer += PRJ_LAMP_OPENING_EXTRA_S;
            }
        }
        changed = true;
    }
    // The index marks a report as new. With a total of 100, a report of 20 under a new index gives
    // 120, and the same report repeated leaves it at 120.
    if (idx != sys_state_get_rf_dev_pwr_st_idx(HDBT_PWR_ST_SLOT)) {
        sys_state_set_rf_dev_pwr_st_idx(HDBT_PWR_ST_SLOT, idx);
        sys_state_set_dev_cur_pwr_st_val(HDBT_PWR_ST_SLOT, sys_state_get_dev_cur_pwr_st_val(HDBT_PWR_ST_SLOT) + power);
        sys_state_set_dev_cur_pwr_st_period(HDBT_PWR_ST_SLOT,
                                            sys_state_get_dev_cur_pwr_st_period(HDBT_PWR_ST_SLOT) + period);
    }
    // Only a lamp change gives true; adding to the power totals does not.
    return changed;
}

bool mgmr_on_only_audio_amp_on(const tSvcMsg* msg)
{
    (void)msg;
    CntMgmr& m = cnt_mgmr();
    tMgmrProcs& p = m.procs;
    sys_state_set_only_aud_amp_on_flag(eOS_TRUE);
    // From a room that is off, the microphone and decoder are started directly, with a delay of 8
    // on the microphone timer.
    if (!room_on()) {
        sys_state_set_mic_state(eOS_TRUE);
        p.CntCtrlSetLed(LED_MIC_STATE, 1);
        audio_to_default_av_unless_brdcst();
        decoder_mcu_state_set(1);
        m.timers.gMicOpenDelayTime = 8;
    } else {
        // From a running room, the shutdown sequence comes first and the microphone is switched on
        // after it.
        sys_ctrl_only_open_amp_audio_power_off();
        sys_state_set_mic_state(eOS_TRUE);
        p.CntCtrlSetLed(LED_MIC_STATE, 1);
    }
    // The three mode LEDs exclude each other, so the other two are cleared first.
    p.CntCtrlSetLed(LED_CLASS_OVER, 0);
    p.CntCtrlSetLed(LED_SMART_CLASS, 0);
    p.CntCtrlSetLed(LED_ONLY_AUDIO_AMP, 1);
    return true;
}

bool mgmr_on_smart_class_pwr_on(const tSvcMsg* msg)
{
    (void)msg;
    return proc_cnt_smart_class_pwr_on() != eOS_FALSE;
}

bool mgmr_on_open_shield_pwr(const tSvcMsg* msg)
{
    (void)msg;
    shield_device_ctrl_power_on();
    // The stored state follows the switching here and in the close handler. 1 means powered and 0
    // unpowered, as in shield_state_of.
    save_shield_device_state(1);
    return true;
}

bool mgmr_on_close_shield_pwr(const tSvcMsg* msg)
{
    (void)msg;
    shield_device_ctrl_power_off();
    save_shield_device_state(0);
    return true;
}

bool mgmr_on_ele_clock_on(const tSvcMsg* msg)
{
    (void)msg;
    sys_cfg_set_ele_clock_state(eELE_CLOCK_STATE_ON);
    return true;
}

bool mgmr_on_ele_clock_off(const tSvcMsg* msg)
{
    (void)msg;
    sys_cfg_set_ele_clock_state(eELE_CLOCK_STATE_OFF);
    return true;
}

bool mgmr_on_huawei_screen(const tSvcMsg* msg)
{
    if (!sys_enabled()) return false;
    if (msg->msgType == eSVC_MSG_TYPE_HUAWEI_SCREEN_SWITCH_CHNL) {
        // Switching the channel uses its own record type, so it is handled apart from the one-byte
        // open and close messages.
        const tSvcHuaweiScreenChnlMsg rec = SvcMsgRecord<tSvcHuaweiScreenChnlMsg>(msg);
        procs().SendMsgToHuaWeiScreen(eHUAWEI_SCREEN_MSG_TYPE_SWITCH_CHNL, HUAWEI_SCREEN_MSG_SRC, &rec, sizeof rec);
        return false;
    }
    // Any type other than close is sent as open at this point, so a new screen message needs its
    // own branch above.
    const uint16_t screenType = msg->msgType == eSVC_MSG_TYPE_CLOSE_HUAWEI_SCREEN ? eHUAWEI_SCREEN_MSG_TYPE_CLOSE
                                                                                  : eHUAWEI_SCREEN_MSG_TYPE_OPEN;
    const tSvcByteMsg rec = SvcMsgRecord<tSvcByteMsg>(msg);
    procs().SendMsgToHuaWeiScreen(screenType, HUAWEI_SCREEN_MSG_SRC, &rec, sizeof rec);
    return false;
}
