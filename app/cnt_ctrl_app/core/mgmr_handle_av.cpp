// Dispatch of routing, audio and screen messages.
#include <cstdio>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/core/prj_input.h"
#include "app/cnt_ctrl_app/core/screen_ctrl.h"
#include "app/cnt_ctrl_app/core/third_aud_ctrl.h"
#include "app/cnt_ctrl_app/core/video_route.h"
#include "app/cnt_ctrl_app/devices/cnt_audio.h"
#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Carries out routing, volume, mute, microphone, screen and plug-detection requests. A handler
// first checks whether the request fits the room's power, audio source or board type, then stores
// the new value in the shared state, and only then drives LEDs, panel and hardware, since several
// of those calls take no argument. Selecting a projector input can pull the second display along,
// and the reverse, depending on the class type and the same-display switch. The returned flag
// tells the dispatcher whether to publish the whole state.
constexpr uint8_t VOLUME_LIMIT = 64;
// Equal readings counted before a plug level is taken (the fifth in all).
constexpr uint8_t HPD_EQUAL_SAMPLES = 3;

void led(int l, uint8_t v)
{
    cnt_mgmr().procs.CntCtrlSetLed(l, v);
}

bool room_on()
{
    return sys_state_get_sys_power() != eOS_FALSE;
}

// Shared gate for main volume and microphone switching, which are refused while there is no source
// or a broadcast holds the audio.
bool audio_off_or_brdcst()
{
    const eAudiotType a = sys_state_get_cur_audio();
    return a == eAUDIO_TYPE_AUDIO_NONE || a == eAUDIO_TYPE_AUDIO_BRDCST;
}

bool arch_is(std::initializer_list<eCntArchType> set)
{
    const eCntArchType a = GetCntArchType();
    for (eCntArchType s : set) {
        if (a == s) return true;
    }
    return false;
}

bool on_prj_select(const tSvcMsg* msg)
{
    const uint8_t input = SvcMsgRecord<tSvcByteMsg>(msg).value;
    const bool remote = msg->msgSrc == eMSG_SRC_TYPE_NET || msg->msgSrc == eMSG_SRC_TYPE_MQTT;
    // A refused input still returns true, so the sender gets the unchanged state published.
    if (remote && input == ePRJ_INPUT_TYPE_VEDIO) return true;
    if (arch_is({CNT_ARCH_TYPE_ALL_IN_PC, CNT_ARCH_TYPE_ALL_IN_PC_V20}) && input == ePRJ_INPUT_TYPE_VDP) return true;
    // The current input has to be remembered before it is switched, or the previous one would be
    // lost.
    sys_state_set_last_proj(sys_state_get_cur_proj());
    proj_ctrl_set_input(input);
    // The second display follows if the multi-screen same-display flag is set, or if the class is
    // not multi-screen and the same-display switch is enabled.
    if (sys_state_get_multi_sceen_class_same_disp_flag() == eOS_FALSE &&
        (sys_cfg_get_class_type() == eCLASS_TYPE_MULTI_SCREENS_CLASS || sys_cfg_get_same_disp_switch_en_flag() == 0)) {
        return true;
    }
    // The second display gets the default source, not the input just selected. Nothing is done
    // when the projector now shows video or the monitor already has that source.
    const int def = sys_state_get_def_av();
    if (sys_state_get_cur_proj() == ePRJ_INPUT_TYPE_VEDIO || static_cast<int>(sys_state_get_cur_cnt_mon()) == def)
        return true;
    proc_sec_disp_input(def);
    return true;
}

bool on_mon_switch()
{
    if (arch_is({CNT_ARCH_TYPE_QM_XX, CNT_ARCH_TYPE_ALL_IN_PC, CNT_ARCH_TYPE_ALL_IN_PC_V20}) || !room_on()) return true;
    // Toggles between PC and VDP. Any other current input, such as a laptop, goes to PC first.
    const bool toVdp = sys_state_get_cur_cnt_mon() == ePRJ_INPUT_TYPE_PC;
    // The state must be set before cnt_mon_ctrl_set_input below, which is given no input of its
    // own.
    sys_state_set_cur_cnt_mon(toVdp ? ePRJ_INPUT_TYPE_VDP : ePRJ_INPUT_TYPE_PC);
    led(LED_MON, toVdp ? 1 : 0);
    led(LED_SEC_DISP_PC, toVdp ? 0 : 1);
    led(LED_SEC_DISP_VDP, toVdp ? 1 : 0);
    led(LED_SEC_DISP_LAPTOP, 0);
    cnt_mon_ctrl_set_input();
    return true;
}

bool on_mic_set(bool micOn)
{
    if (audio_off_or_brdcst()) return false;
    sys_state_set_mic_state(micOn ? eOS_TRUE : eOS_FALSE);
    led(LED_MIC_STATE, micOn ? 1 : 0);
    CntCtrlSetAudio();
    ProcCntThirdAudioAction(eTHIRD_AUD_DEV_MIC, micOn ? eTHIRD_AUD_CTRL_UNMUTE : eTHIRD_AUD_CTRL_MUTE);
    return true;
}

bool on_mute(bool mute)
{
    // Muting needs the room powered on, but unmuting is accepted at any time.
    if (mute && !room_on()) return false;
    sys_state_set_mute(mute ? eOS_TRUE : eOS_FALSE);
    CntCtrlSetAudio();
    led(LED_AUDIO_MUTE, mute ? 1 : 0);
    ProcCntThirdAudioAction(eTHIRD_AUD_DEV_MAIN, mute ? eTHIRD_AUD_CTRL_MUTE : eTHIRD_AUD_CTRL_UNMUTE);
    return true;
}

bool on_audio_vol(uint8_t vol)
{
    // Accepts 0 to 63; 64 and above are rejected, not clamped, and the old volume stays.
    if (audio_off_or_brdcst() || vol >= VOLUME_LIMIT) return false;
    sys_state_set_audio_vol(vol);
    CntCtrlSendAudInfoToPanel(CNT_AUD_TYPE_MAIN, vol);
    CntCtrlSetAudioVolum();
    return true;
}

bool on_mic_vol(uint8_t vol)
{
    const eAudiotType a = sys_state_get_cur_audio();
    if (a == eAUDIO_TYPE_AUDIO_BRDCST) return false;
    // With no audio source, the microphone volume can still be set on a QM74 device, but not on
    // others.
    if (a == eAUDIO_TYPE_AUDIO_NONE && IsQm74DevType() == eOS_FALSE) return false;
    if (vol >= VOLUME_LIMIT) return false;
    sys_state_set_mic_vol(vol);
    CntCtrlSendAudInfoToPanel(CNT_AUD_TYPE_MIC, vol);
    CntCtrlSetAudioVolum();
    return true;
}

bool on_screen_scroll(bool up)
{
    // Stays 0 if no power interface configuration is available.
    uint8_t screenIf = 0;
    {
        auto pi = sys_cfg_get_power_interface_cfg();
        if (pi) screenIf = pi->screenPowerInterface;
    }
    if (sys_cfg_get_prj_scrn_used() == 0 || screenIf != ePOWER_INTERFACE_SCREEN) return false;
    // Any nonzero screen state turns either key into a stop; the direction matters only from state
    // 0.
    if (sys_state_get_screen_state() != 0) {
        scrn_ctrl_auto_scroll_stop();
    } else if (up) {
        scrn_ctrl_auto_scroll_up();
    } else {
        scrn_ctrl_auto_scroll_down();
    }
    return false;
}

bool on_mic_ctrl(uint8_t value)
{
    // Unlike on_mic_set, this is refused on QM74 devices and leaves the external audio device
    // alone.
    if (audio_off_or_brdcst() || IsQm74DevType() != eOS_FALSE) return false;
    sys_state_set_mic_state(value != 0 ? eOS_TRUE : eOS_FALSE);
    led(LED_MIC_STATE, value != 0 ? 1 : 0);
    CntCtrlSetAudio();
    return true;
}

bool on_ext_audio_signal(bool present)
{
    const eOsBool v = present ? eOS_TRUE : eOS_FALSE;
    sys_state_set_ext_audio_state(v);
    // With the 5G microphone enabled, the external audio signal also stands for the wireless
    // microphone being online.
    if (sys_cfg_get_wireless_5G_mic_enable_flag() != 0) sys_state_set_wireless_mic_online_st(v);
    // The signal matters to the output only while the laptop is the source; otherwise just the
    // state is kept.
    if (sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_LAPTOP) CntCtrlSetAudio();
    return false;
}

bool on_pc_audio_signal(bool present)
{
    sys_state_set_ang_pc_audio_state(present ? eOS_TRUE : eOS_FALSE);
    if (sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_PC) CntCtrlSetAudio();
    return false;
}

// One sample of the three HDMI inputs' plug levels.
bool CntProcHdmiHpdStCheck()
{
    tHdmiHpdDebounce& d = cnt_mgmr().hdmiHpd;
    // In this configuration plug detection is off. Clearing the records means that a cable still
    // plugged in is detected afresh once detection resumes.
    if (sys_cfg_get_cnt_embedid_cfg() != 0) {
        for (unsigned i = 0; i < MGMR_HDMI_HPD_INPUTS; ++i) {
            d.tmpSt[i] = 0;
            d.stCnt[i] = 0;
            d.initSt[i] = 0;
            d.port[i].dispPortSt = 0;
            d.port[i].dispType = 0;
            d.port[i].validEdidB = 0;
            d.port[i].resv = 0;
        }
        return false;
    }
    uint8_t ctrl = 0;
    // A failed read leaves the counters as they are, so the next sample carries on from there.
    if (CntReadPca9545(&ctrl) < 0) {
        PrintErrorLine("read PCA9545 failed!!! in CntProcHdmiHpdStCheck\n");
        return false;
    }
    // The plug levels sit in the upper four bits: 0x50 gives 0x5, so inputs 0 and 2 are high and
    // input 1 is low.
    const uint8_t levels = static_cast<uint8_t>(ctrl >> 4);
    for (unsigned i = 0; i < MGMR_HDMI_HPD_INPUTS; ++i) {
        const uint8_t level = (levels >> i) & 1;
        // Any change of level restarts the count, so a bouncing contact is not taken as a plug
        // event.
        if (level != d.tmpSt[i]) {
            d.tmpSt[i] = level;
            d.stCnt[i] = 0;
            continue;
        }
        if (level == d.initSt[i]) continue;
        // For a steady plug-in, the first sample sets tmpSt, the next three raise the count to 1,
        // 2 and 3, and the fifth gets past this test.
        if (d.stCnt[i] < HPD_EQUAL_SAMPLES) {
            ++d.stCnt[i];
            continue;
        }
        tDispPortSt& rec = d.port[i];
        rec.dispPortSt = level;
        rec.dispType = static_cast<uint8_t>(i);
        rec.validEdidB = 0;
        if (level == 1) {
            printf("HDMI cable is pluged in!!!!, idx:%d\n", static_cast<int>(i));
            // If the event fails, initSt stays 0 and still differs from the level, so the plug-in
            // is tried again on the fourth further equal sample. An unplug is accepted whatever
            // the result.
            d.initSt[i] = proc_cnt_hdmi_hpd_event(&rec) >= 0 ? 1 : 0;
        } else {
            proc_cnt_hdmi_hpd_event(&rec);
            d.initSt[i] = 0;
            printf("HDMI cable is out!!!!, idx:%d\n", static_cast<int>(i));
        }
        d.stCnt[i] = 0;
    }
    return false;
}

bool on_sec_disp_select(uint8_t input)
{
    proc_sec_disp_input(input);
    if (sys_cfg_get_class_type() == eCLASS_TYPE_MULTI_SCREENS_CLASS) {
        // Read back after the switch, so the backup holds the input the monitor really has. The
        // projector is left alone in this class type.
        sys_state_set_bak_mon_input_type(sys_state_get_cur_cnt_mon());
        return true;
    }
    if (sys_cfg_get_same_disp_switch_en_flag() == 0) return true;
    // While the projector shows video, the choice also becomes the default source that
    // on_prj_select later gives to the second display.
    if (sys_state_get_cur_proj() == ePRJ_INPUT_TYPE_VEDIO) sys_state_set_def_av(static_cast<eAvSrcType>(input));
    if (sys_state_get_cur_proj() == input) return true;
    sys_state_set_last_proj(sys_state_get_cur_proj());
    // Sets the projector directly instead of through on_prj_select, which could switch the second
    // display once more.
    proj_ctrl_set_input(input);
    return true;
}

}  // namespace

// On and off types share one handler and differ only in the bool passed. Volume and selection
// types read one payload byte, which relies on the length check made before dispatch.
bool mgmr_on_av_msg(const tSvcMsg* msg)
{
    switch (msg->msgType) {
    case eSVC_MSG_TYPE_VGA_PRJ_SELECT:
        return on_prj_select(msg);
    case eSVC_MSG_TYPE_VGA_MON_SWITCH:
        return on_mon_switch();
    case eSVC_MSG_TYPE_MIC_SET_ON:
    case eSVC_MSG_TYPE_MIC_SET_OFF:
        return on_mic_set(msg->msgType == eSVC_MSG_TYPE_MIC_SET_ON);
    case eSVC_MSG_TYPE_AUDIO_MUTE_ON:
    case eSVC_MSG_TYPE_AUDIO_MUTE_OFF:
        return on_mute(msg->msgType == eSVC_MSG_TYPE_AUDIO_MUTE_ON);
    case eSVC_MSG_TYPE_AUDIO_VOL_SET:
        return on_audio_vol(SvcMsgRecord<tSvcByteMsg>(msg).value);
    case eSVC_MSG_TYPE_MIC_VOL_SET:
        return on_mic_vol(SvcMsgRecord<tSvcByteMsg>(msg).value);
    case eSVC_MSG_TYPE_SCR_SCROLL_UP_START:
    case eSVC_MSG_TYPE_SCR_SCROLL_DOWN_START:
        return on_screen_scroll(msg->msgType == eSVC_MSG_TYPE_SCR_SCROLL_UP_START);
    case eSVC_MSG_TYPE_MIC_CTRL:
        return on_mic_ctrl(SvcMsgRecord<tSvcByteMsg>(msg).value);
    case eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_EXIST:
    case eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_LOST:
        return on_ext_audio_signal(msg->msgType == eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_EXIST);
    case eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_EXIST:
    case eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_LOST:
        return on_pc_audio_signal(msg->msgType == eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_EXIST);
    case eSVC_MSG_TYPE_HDMI_HPD_EVENT:
        return CntProcHdmiHpdStCheck();
    case eSVC_MSG_TYPE_SEC_DISP_SELECT:
        return on_sec_disp_select(SvcMsgRecord<tSvcByteMsg>(msg).value);
    case eSVC_MSG_TYPE_MULTI_SCN_SWITCH:
        proc_cnt_multi_scn_witch();
        return false;
    default:
        return false;
    }
}
