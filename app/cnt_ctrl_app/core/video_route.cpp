// Routing of the projector and monitor outputs.
#include "app/cnt_ctrl_app/core/video_route.h"

#include <cstdio>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/prj_input.h"
#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/ep9442.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/server/huawei_screen_ctrl.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr int kClassCommon = 0;
constexpr int kClassMultiScreen = 1;

// Monitor input ports of the HDMI switch on board 4.
int mon_port(int input)
{
    switch (input) {
    case ePRJ_INPUT_TYPE_PC:
        return 1;
    case ePRJ_INPUT_TYPE_VDP:
        return 2;
    case ePRJ_INPUT_TYPE_LAPTOP:
        return 0;
    default:
        return EP9442_PORT_NONE;
    }
}

bool no_monitor_board()
{
    const eCntArchType a = GetCntArchType();
    return a == CNT_ARCH_TYPE_ALL_IN_PC || a == CNT_ARCH_TYPE_QM_XX || a == CNT_ARCH_TYPE_ALL_IN_PC_V20;
}

}  // namespace

bool is_hdmi_switch_board()
{
    const eCntArchType a = GetCntArchType();
    return a == CNT_ARCH_TYPE_ALL_IN_PC || a == CNT_ARCH_TYPE_NEW_V30_VTX || a == CNT_ARCH_TYPE_ALL_IN_PC_V20;
}

void cnt_proc_proj_input(int inputType)
{
    if (!is_hdmi_switch_board()) {
        CntPrjVgaInputSelect(inputType);
        return;
    }
    const eCntArchType a = GetCntArchType();
    int port;
    switch (inputType) {
    case ePRJ_INPUT_TYPE_PC:
        port = 1;
        break;
    case ePRJ_INPUT_TYPE_LAPTOP:
        port = a == CNT_ARCH_TYPE_NEW_V30_VTX ? 0 : 2;
        break;
    case ePRJ_INPUT_TYPE_VDP:
        if (a != CNT_ARCH_TYPE_NEW_V30_VTX) return;
        port = 2;
        break;
    case ePRJ_INPUT_TYPE_VEDIO:
        port = 3;
        break;
    default:
        return;
    }
    printf("set prj output to %d\n", port);
    Ep9442PriHdmiInputSelect(port);
    Ep9442EnablePortPower(port);
    if (a == CNT_ARCH_TYPE_ALL_IN_PC_V20 && inputType == ePRJ_INPUT_TYPE_LAPTOP) {
        Ep9442EnablePortPower(0);
        cnt_mgmr().video.useWifiDispPortB = eOS_FALSE;
    }
}

void proc_sec_disp_input(int newType)
{
    if (no_monitor_board() || sys_state_get_sys_power() != eOS_TRUE) return;
    if (newType == ePRJ_INPUT_TYPE_NONE) {
        sys_state_set_cur_cnt_mon(ePRJ_INPUT_TYPE_NONE);
        CntGpioVgaOutCtrl(eVGA_Ctrl_TYPE_MONITOR, eCTRL_OUTPUT_DISABLE);
        return;
    }
    cnt_proc_hdmi_mon_chn_switch(newType);
    CntGpioVgaOutCtrl(eVGA_Ctrl_TYPE_MONITOR, eCTRL_OUTPUT_ENABLE);
    sys_state_set_cur_cnt_mon(static_cast<ePrjInputType>(newType));
    if (GetCntArchType() == CNT_ARCH_TYPE_NEW_V30_VTX) {
        const int port = mon_port(newType);
        if (port != EP9442_PORT_NONE) {
            Ep9442SecHdmiInputSelect(port);
            Ep9442EnablePortPower(port);
        }
    } else {
        CntMonVagInputSelect(newType);
    }
    CntCtrlSetLed(LED_SEC_DISP_PC, newType == ePRJ_INPUT_TYPE_PC ? 1 : 0);
    CntCtrlSetLed(LED_SEC_DISP_VDP, newType == ePRJ_INPUT_TYPE_VDP ? 1 : 0);
    CntCtrlSetLed(LED_SEC_DISP_LAPTOP, newType == ePRJ_INPUT_TYPE_LAPTOP ? 1 : 0);
    if (newType == ePRJ_INPUT_TYPE_PC || newType == ePRJ_INPUT_TYPE_LAPTOP) CntCtrlSetLed(LED_MON, 0);
    if (newType == ePRJ_INPUT_TYPE_VDP) CntCtrlSetLed(LED_MON, 1);
    const int cls = sys_cfg_get_class_type();
    if (sys_state_get_hdbt_project_state() == eCNT_CTRL_PRJ_PWR_STAT_WORKING &&
        sys_cfg_get_chnl_async_switch_send_en_flag() != 0 && (cls == kClassCommon || cls == kClassMultiScreen)) {
        const int chn = cnt_get_prj_input_channel(ePRJ_TYPE_SECONDARY, newType);
        CntCtrlSendCmdToHdbtPrj(ePRJ_TYPE_SECONDARY, chn);
        proc_huawei_screen_ctrl_http_req(ePRJ_TYPE_SECONDARY, chn);
    }
}

void cnt_mon_ctrl_set_input()
{
    if (no_monitor_board()) return;
    const int mon = sys_state_get_cur_cnt_mon();
    if (mon == ePRJ_INPUT_TYPE_NONE) {
        CntGpioVgaOutCtrl(eVGA_Ctrl_TYPE_MONITOR, eCTRL_OUTPUT_DISABLE);
        return;
    }
    if (mon != ePRJ_INPUT_TYPE_PC && mon != ePRJ_INPUT_TYPE_VDP) {
        PrintErrorLine("Monitor input is error %d \n", mon);
        fflush(stdout);
        return;
    }
    cnt_proc_hdmi_mon_chn_switch(mon);
    CntGpioVgaOutCtrl(eVGA_Ctrl_TYPE_MONITOR, eCTRL_OUTPUT_ENABLE);
    if (GetCntArchType() == CNT_ARCH_TYPE_NEW_V30_VTX) {
        Ep9442SecHdmiInputSelect(mon_port(mon));
        Ep9442EnablePortPower(mon_port(mon));
    } else {
        CntMonVagInputSelect(mon);
    }
}

void proc_cnt_multi_scn_witch()
{
    if (sys_cfg_get_class_type() != kClassMultiScreen || sys_state_get_sys_power() != eOS_TRUE) return;
    if (sys_state_get_multi_sceen_class_same_disp_flag() == eOS_TRUE) {
        sys_state_set_multi_sceen_class_same_disp_flag(eOS_FALSE);
        CntCtrlSetLed(LED_SAME_DISP, 0);
        proc_sec_disp_input(sys_state_get_bak_mon_input_type());
        return;
    }
    sys_state_set_multi_sceen_class_same_disp_flag(eOS_TRUE);
    CntCtrlSetLed(LED_SAME_DISP, 1);
    sys_state_set_bak_mon_input_type(sys_state_get_cur_cnt_mon());
    const int cur = sys_state_get_cur_proj();
    proc_sec_disp_input(cur == ePRJ_INPUT_TYPE_VEDIO ? static_cast<int>(sys_state_get_def_av()) : cur);
}

void proj_video_channel_switch_time_proc()
{
    if (sys_state_get_cur_proj() != ePRJ_INPUT_TYPE_NONE) {
        if (is_hdmi_switch_board()) Ep9442EnablePriTxPort();
        CntGpioVgaOutCtrl(eVGA_Ctrl_TYPE_PROJECT, eCTRL_OUTPUT_ENABLE);
    }
    for (int in = static_cast<int>(ePRJ_INPUT_TYPE_PC); in <= static_cast<int>(ePRJ_INPUT_TYPE_VDP); ++in)
        cnt_set_hdmi_hpd_st(in, 1);
}
