// HDMI hot-plug lines and the all-in-one PC's monitor input.
#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"

void cnt_set_hdmi_hpd_st(int input, int level)
{
    eCntArchType a = GetCntArchType();
    if (a != CNT_ARCH_TYPE_NEW_V30_VTX && a != CNT_ARCH_TYPE_ALL_IN_PC_V20) return;
    if (GetCntHdmiHpdSt() != eOS_TRUE) return;
    int out;
    if (input == 1) {
        out = eGPIO_OUT_TYPE_PROJ_VGA_SEL_0;
    } else if (input == 2) {
        out = eGPIO_OUT_TYPE_PROJ_VGA_SEL_1;
    } else if (input == 3 && IsCntSupportSfpPort() == eOS_TRUE) {
        out = eGPIO_OUT_TYPE_MON_VGA_SEL_1;
    } else {
        return;
    }
    SetCntGpioOut(out, level != 0 ? 1 : 0);
}

void all_in_one_pc_mon_ctrl_set_input(eHdmiInputType input)
{
    unsigned v = static_cast<unsigned>(input);
    if (v >= 2 || input == sys_state_get_cur_all_in_one_pc_mon()) return;
    sys_state_set_cur_all_in_one_pc_mon(input);
    Ep9442SecHdmiInputSelect(static_cast<int>(v));
}
