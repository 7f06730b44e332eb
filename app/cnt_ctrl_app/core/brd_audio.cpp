#include "app/cnt_ctrl_app/core/brd_audio.h"

#include <cstdio>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/prj_input.h"
#include "app/cnt_ctrl_app/core/video_route.h"
#include "app/cnt_ctrl_app/devices/cnt_audio.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/server/huawei_screen_ctrl.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"

namespace {

// Relay ticks counted before a broadcast with the room off goes to the analog line.
constexpr uint32_t kAngBrdSwitchTicks = 4;

void led_brcst(uint8_t v)
{
    cnt_mgmr().procs.CntCtrlSetLed(LED_BRCST, v);
}

bool room_on()
{
    return sys_state_get_sys_power() != eOS_FALSE;
}

bool audio_is_brdcst()
{
    return sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST;
}

bool switch_enabled()
{
    return sys_cfg_get_aud_brd_switch_en_flag() != 0;
}

bool session_stored()
{
    return sys_state_get_brd_ses_id() != 0;
}

bool analog_on()
{
    return sys_state_get_broadcast() == eOS_TRUE;
}

uint8_t extend_power_interface()
{
    auto g = sys_cfg_get_power_interface_cfg();
    return g ? g->extendPowerInterface : 0;
}

uint8_t smart_class_default_channel()
{
    auto g = sys_cfg_get_smart_class_cfg();
    return g ? g->dftChnnl : 0;
}

}  // namespace

// Broadcast audio on the room's outputs, with the outlets that go with it.
void brd_take_audio()
{
    led_brcst(1);
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_BRDCST);
    CntCtrlSetAudio();
    ext_pwr2_ctrl_on();
    if (sys_cfg_get_ext_pwr_link_brd_flag() != 0 && extend_power_interface() == ePOWER_INTERFACE_EXTEND_POWER) {
        ext_pwr1_ctrl_on();
    }
}

// The second display follows the default source when same-display switching applies.
void brd_sec_disp_to_default(int def)
{
    const bool sameDisp =
        sys_state_get_multi_sceen_class_same_disp_flag() != eOS_FALSE ||
        (sys_cfg_get_class_type() != eCLASS_TYPE_MULTI_SCREENS_CLASS && sys_cfg_get_same_disp_switch_en_flag() != 0);
    if (sameDisp && static_cast<int>(sys_state_get_cur_cnt_mon()) != def) proc_sec_disp_input(def);
}

void aud_brd_chn_switch(int chn)
{
    if (!switch_enabled()) return;
    uint8_t value;
    if (chn == eAUD_BRD_CHN_TYPE_CNT) {
        value = 1;
    } else if (chn == eAUD_BRD_CHN_TYPE_ANG_BRD) {
        value = 0;
    } else {
        return;
    }
    if (sys_state_get_lock_state() == value) return;
    sys_state_set_lock_state(value != 0 ? eOS_TRUE : eOS_FALSE);
    ele_lock_set(value);
}

void proc_aud_brd_switch_timer()
{
    if (!switch_enabled()) return;
    const uint32_t count = ++cnt_mgmr().timers.gAudBrdSwitchTimerCnt;
    if (sys_get_vlc_brd_state() != eOS_FALSE || !audio_is_brdcst() || room_on() || !session_stored()) return;
    if (count >= kAngBrdSwitchTicks) {
        aud_brd_chn_switch(eAUD_BRD_CHN_TYPE_ANG_BRD);
    } else if (sys_state_get_lock_state() != 1) {
        aud_brd_chn_switch(eAUD_BRD_CHN_TYPE_CNT);
    }
}

void audio_ctrl_brd_start()
{
    if (!analog_on() && !session_stored()) return;
    brd_take_audio();
    if (sys_get_video_brd_state() != eOS_FALSE) {
        proj_ctrl_set_input(ePRJ_INPUT_TYPE_VEDIO);
        aud_brd_chn_switch(eAUD_BRD_CHN_TYPE_CNT);
    } else if (!session_stored()) {
        aud_brd_chn_switch(eAUD_BRD_CHN_TYPE_CNT);
    }
}

void audio_ctrl_brd_sig_detected()
{
    sys_state_set_broadcast(eOS_TRUE);
    if (sys_cfg_ana_brd_enable() == 0 || session_stored()) return;
    brd_take_audio();
    if (switch_enabled()) {
        ResetAudSwitchTimeCnt();
        aud_brd_chn_switch(eAUD_BRD_CHN_TYPE_CNT);
    }
}

void audio_ctrl_brd_sig_lost()
{
    sys_state_set_broadcast(eOS_FALSE);
    if (audio_is_brdcst()) {
        if (session_stored()) return;
        audio_ctrl_brd_stop();
        if (switch_enabled() && !audio_is_brdcst() && !room_on()) aud_brd_chn_switch(eAUD_BRD_CHN_TYPE_ANG_BRD);
        return;
    }
    if (session_stored()) {
        led_brcst(2);
        return;
    }
    led_brcst(0);
    if (switch_enabled() && !room_on()) aud_brd_chn_switch(eAUD_BRD_CHN_TYPE_ANG_BRD);
}

void audio_ctrl_dgt_brd_sig_lost()
{
    if (audio_is_brdcst()) {
        if (analog_on()) {
            audio_ctrl_brd_sig_detected();
        } else {
            audio_ctrl_brd_stop();
        }
        return;
    }
    if (!analog_on()) {
        led_brcst(0);
    } else {
        printf("Led_brcst flash at here 1\n");
        led_brcst(2);
    }
}

void audio_ctrl_brd_stop()
{
    led_brcst(analog_on() || session_stored() ? 2 : 0);
    const int def = static_cast<int>(sys_state_get_def_av());
    const bool video = sys_get_video_brd_state() != eOS_FALSE;
    if (room_on()) {
        sys_state_set_cur_audio(static_cast<eAudiotType>(def));
        if (video) {
            if (sys_cfg_get_class_type() == eCLASS_TYPE_SMART_CLASS &&
                sys_state_get_cnt_all_pwr_on_flag() != eOS_FALSE && sys_cfg_get_same_disp_switch_en_flag() == 0) {
                proj_ctrl_force_def_input(smart_class_default_channel());
            } else {
                proj_ctrl_force_def_input(def);
                brd_sec_disp_to_default(def);
            }
        }
    } else {
        const bool onlyAmp = sys_state_get_only_aud_amp_on_flag() != eOS_FALSE;
        sys_state_set_cur_audio(onlyAmp ? static_cast<eAudiotType>(def) : eAUDIO_TYPE_AUDIO_NONE);
        if (video) {
            proj_ctrl_set_input(ePRJ_INPUT_TYPE_NONE);
            if (IsQm74DevType() != eOS_FALSE) {
                const int ch = cnt_get_prj_input_channel(ePRJ_TYPE_PRIMARY, ePRJ_INPUT_TYPE_PC);
                cnt_mgmr().procs.CntCtrlSendCmdToPrj(ch);
                proc_huawei_screen_ctrl_http_req(ePRJ_TYPE_PRIMARY, ch);
            }
        }
        if (!audio_is_brdcst() && switch_enabled()) aud_brd_chn_switch(eAUD_BRD_CHN_TYPE_ANG_BRD);
    }
    CntCtrlSetAudio();
    if (GetCntArchType() != CNT_ARCH_TYPE_QM_XX && !room_on() && sys_state_get_extend_dev_power(1) != eOS_FALSE) {
        ext_pwr2_ctrl_off();
    }
}
