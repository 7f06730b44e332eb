// Projector input selection.
#include "app/cnt_ctrl_app/core/prj_input.h"

#include <cstdio>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/video_route.h"
#include "app/cnt_ctrl_app/devices/cnt_audio.h"
#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/ep9442.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/server/huawei_screen_ctrl.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Class types as the settings number them. proj_send_input_channel compares
// sys_cfg_get_class_type() with both.
constexpr int kClassCommon = 0;
constexpr int kClassMultiScreen = 1;

// Relies on the local sources lying without a gap between PC and VDP in the enum. None (0) lies
// below that range and broadcast video (4) above it, so both fail the test.
bool is_local_input(int input)
{
    return input >= static_cast<int>(ePRJ_INPUT_TYPE_PC) && input <= static_cast<int>(ePRJ_INPUT_TYPE_VDP);
}

// True while the projector shows broadcast video. The ordinary selection paths then leave the
// picture alone; proj_ctrl_force_def_input does not ask.
bool shows_brd_video()
{
    return sys_state_get_cur_proj() == ePRJ_INPUT_TYPE_VEDIO;
}

bool sys_power_on()
{
    return sys_state_get_sys_power() == eOS_TRUE;
}

// Takes the picture away without asking for system power, so it also works with the room off. The
// source LEDs, the default source and the audio keep their values.
void deselect_input()
{
    CntGpioVgaOutCtrl(eVGA_Ctrl_TYPE_PROJECT, eCTRL_OUTPUT_DISABLE);
    sys_state_set_cur_proj(ePRJ_INPUT_TYPE_NONE);
    if (is_hdmi_switch_board()) {
        Ep9442PriHdmiInputSelect(3);
        Ep9442DisablePortPower(3);
        Ep9442DisablePortPower(2);
        Ep9442DisablePortPower(0);
    }
    // Withdraws the hot-plug state of each local source, since none of them is shown any more.
    for (int in = static_cast<int>(ePRJ_INPUT_TYPE_PC); in <= static_cast<int>(ePRJ_INPUT_TYPE_VDP); ++in)
        cnt_set_hdmi_hpd_st(in, 0);
}

// At most one of the three LEDs is lit, because each is set from a comparison with the same input.
void set_source_leds(int input)
{
    CntCtrlSetLed(LED_PC, input == ePRJ_INPUT_TYPE_PC ? 1 : 0);
    CntCtrlSetLed(LED_LAPTOP, input == ePRJ_INPUT_TYPE_LAPTOP ? 1 : 0);
    CntCtrlSetLed(LED_VDP, input == ePRJ_INPUT_TYPE_VDP ? 1 : 0);
}

// Output blanked while the source changes: 2 ticks behind a reach panel.
uint32_t blank_ticks()
{
    return GetPanelType() == PANEL_TYPE_REACH ? 2 : 1;
}

// Switches the output off and starts the blanking countdown. Any earlier countdown is overwritten,
// so a second switch during blanking gets its full 1 or 2 ticks.
void blank_video_output()
{
    if (is_hdmi_switch_board()) Ep9442DisablePriTxPort();
    CntGpioVgaOutCtrl(eVGA_Ctrl_TYPE_PROJECT, eCTRL_OUTPUT_DISABLE);
    cnt_mgmr().timers.VideoChSwitchTimer = blank_ticks();
}

void enable_video_output()
{
    // Cancels a blanking countdown still running from an earlier switch before the output comes
    // back on.
    cnt_mgmr().timers.VideoChSwitchTimer = 0;
    if (is_hdmi_switch_board()) Ep9442EnablePriTxPort();
    CntGpioVgaOutCtrl(eVGA_Ctrl_TYPE_PROJECT, eCTRL_OUTPUT_ENABLE);
}

}  // namespace

int cnt_get_prj_input_channel(int prjId, int inputType)
{
    // Keeps the table index below within 0 to 3.
    if (inputType < static_cast<int>(ePRJ_INPUT_TYPE_PC) || inputType > static_cast<int>(ePRJ_INPUT_TYPE_VEDIO))
        return ePRJ_CMD_CHNN1;
    const projector_serial_chnn map =
        prjId == ePRJ_TYPE_PRIMARY ? sys_cfg_get_first_prj_channel_select() : sys_cfg_get_second_prj_channel_select();
    // The order must match the input enum: PC reads index 0 (pc), broadcast video reads 4 - 1 = 3
    // (brdVideo). A map byte of 2 then gives CHNN1 + 2.
    const uint8_t bytes[4] = {map.pc, map.ext1, map.ext2, map.brdVideo};
    return ePRJ_CMD_CHNN1 + bytes[inputType - ePRJ_INPUT_TYPE_PC];
}

// A projector that is still opening gets nothing here. Its lamp check in prj_power.cpp sends the
// channel of the source shown at that moment, so a choice made during opening is not lost.
void proj_send_input_channel(int inputType)
{
    const int cls = sys_cfg_get_class_type();
    if (sys_state_get_project_state() == eCNT_CTRL_PRJ_PWR_STAT_WORKING) {
        const int chn = cnt_get_prj_input_channel(ePRJ_TYPE_PRIMARY, inputType);
        CntCtrlSendCmdToPrj(chn);
        proc_huawei_screen_ctrl_http_req(ePRJ_TYPE_PRIMARY, chn);
        // Outside the common class the first projector's channel also goes over HDBaseT when there
        // is more than one primary screen.
        if (cls != kClassCommon && sys_cfg_get_pri_scn_num() > 1) CntCtrlSendCmdToHdbtPrj(ePRJ_TYPE_PRIMARY, chn);
    }
    // With the asynchronous flag set, the second projector does not follow this source; its lamp
    // check uses the monitor's source instead.
    if (sys_state_get_hdbt_project_state() == eCNT_CTRL_PRJ_PWR_STAT_WORKING &&
        sys_cfg_get_chnl_async_switch_send_en_flag() == 0 && (cls == kClassCommon || cls == kClassMultiScreen)) {
        const int chn = cnt_get_prj_input_channel(ePRJ_TYPE_SECONDARY, inputType);
        CntCtrlSendCmdToHdbtPrj(ePRJ_TYPE_SECONDARY, chn);
        proc_huawei_screen_ctrl_http_req(ePRJ_TYPE_SECONDARY, chn);
    }
}

// While broadcast video is shown, the LEDs, the default source and possibly the audio still
// change, but the picture and the channel commands do not.
void proj_ctrl_select_def_input(int inputType)
{
    if (inputType == ePRJ_INPUT_TYPE_NONE) {
        deselect_input();
        return;
    }
    if (!is_local_input(inputType)) {
        PrintErrorLine("proj_ctrl_select_def_input->Proj input is error inputType:%d \n", inputType);
        fflush(stdout);
        return;
    }
    if (!sys_power_on()) return;
    set_source_leds(inputType);
    sys_state_set_def_av(static_cast<eAvSrcType>(inputType));
    if (!shows_brd_video()) {
        // Needs the old source as well as the new one, so it must run before the current source is
        // overwritten.
        cnt_proc_hdmi_prj_chn_switch(sys_state_get_cur_proj(), inputType);
        sys_state_set_cur_proj(static_cast<ePrjInputType>(inputType));
        proj_send_input_channel(inputType);
        cnt_proc_proj_input(inputType);
    }
    // Broadcast audio stays on; a local choice must not cut it off.
    if (sys_state_get_cur_audio() != eAUDIO_TYPE_AUDIO_BRDCST) {
        printf("current audio: %d\n\r", inputType);
        sys_state_set_cur_audio(static_cast<eAudiotType>(inputType));
        CntCtrlSetAudio();
    }
}

// Replaces broadcast video too, which proj_ctrl_select_def_input would leave on screen. If the
// source is already shown, it returns before LEDs, output or default source are touched.
void proj_ctrl_force_def_input(int inputType)
{
    if (inputType == ePRJ_INPUT_TYPE_NONE) {
        deselect_input();
        return;
    }
    if (!is_local_input(inputType)) {
        PrintErrorLine("proj_ctrl_force_def_input->Proj input is error inputType:%d \n", inputType);
        fflush(stdout);
        return;
    }
    if (!sys_power_on() || inputType == static_cast<int>(sys_state_get_cur_proj())) return;
    set_source_leds(inputType);
    // A nonzero setting keeps the output on through the change; with 0 the output is blanked while
    // the source switches.
    if (sys_cfg_get_cnt_embedid_cfg() != 0) {
        enable_video_output();
    } else {
        blank_video_output();
    }
    sys_state_set_def_av(static_cast<eAvSrcType>(inputType));
    cnt_proc_hdmi_prj_chn_switch(sys_state_get_cur_proj(), inputType);
    sys_state_set_cur_proj(static_cast<ePrjInputType>(inputType));
    cnt_proc_proj_input(inputType);
    proj_send_input_channel(inputType);
}

// Local sources and none are handed to proj_ctrl_select_def_input, broadcast video is handled at
// the end. While broadcast video is shown, a request for a local source changes no source at all,
// but a request for none still removes the picture.
void proj_ctrl_set_input(int inputType)
{
    if (IsQm74DevType() == eOS_TRUE) CntGpioVgaOutCtrl(eVGA_Ctrl_TYPE_MONITOR, eCTRL_OUTPUT_ENABLE);
    if (inputType != static_cast<int>(sys_state_get_cur_proj()) && !shows_brd_video()) {
        if (sys_cfg_get_cnt_embedid_cfg() == 0) {
            blank_video_output();
        } else if (inputType == ePRJ_INPUT_TYPE_VEDIO) {
            // One tick of blanking on the GPIO output alone; the HDMI transmitter stays on, unlike
            // in blank_video_output.
            cnt_mgmr().timers.VideoChSwitchTimer = 1;
            CntGpioVgaOutCtrl(eVGA_Ctrl_TYPE_PROJECT, eCTRL_OUTPUT_DISABLE);
        } else if (is_local_input(inputType)) {
            enable_video_output();
        }
        if (is_local_input(inputType) || inputType == ePRJ_INPUT_TYPE_NONE) proj_ctrl_select_def_input(inputType);
    } else if (inputType == ePRJ_INPUT_TYPE_NONE) {
        proj_ctrl_select_def_input(ePRJ_INPUT_TYPE_NONE);
        return;
    }
    // Broadcast video needs no system power, so it can be shown with the room off. The commands go
    // out again even if it is already shown. LEDs and default source still name the last local
    // source.
    if (inputType != ePRJ_INPUT_TYPE_VEDIO) return;
    cnt_proc_hdmi_prj_chn_switch(sys_state_get_cur_proj(), ePRJ_INPUT_TYPE_VEDIO);
    sys_state_set_cur_proj(ePRJ_INPUT_TYPE_VEDIO);
    cnt_proc_proj_input(ePRJ_INPUT_TYPE_VEDIO);
    proj_send_input_channel(ePRJ_INPUT_TYPE_VEDIO);
}
