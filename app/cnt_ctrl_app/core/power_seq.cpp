#include "app/cnt_ctrl_app/core/power_seq.h"

void sys_ctrl_power_on() {}

void sys_ctrl_power_off() {}

eOsBool proc_cnt_smart_class_pwr_on()
{
    return eOS_FALSE;
}

void CntStartExtPwrOffDelayTimer() {}

eOsBool ext_pwr_off_delay_time_proc()
{
    return eOS_FALSE;
}
