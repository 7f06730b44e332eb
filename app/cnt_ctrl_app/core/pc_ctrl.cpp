#include "app/cnt_ctrl_app/core/pc_ctrl.h"

int32_t PcPowerTimerProc(void* arg)
{
    (void)arg;
    return 0;
}

eOsBool all_in_pc_act_timer_proc()
{
    return eOS_FALSE;
}

void link_pc_wol_update_delay_time() {}

void pc_led_flash_time_proc() {}

void proc_ext_linkage_pc_status(uint8_t status)
{
    (void)status;
}
