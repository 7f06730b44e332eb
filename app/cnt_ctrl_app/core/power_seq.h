// Power-on and power-off sequences of the room.
#pragma once

#include "platform/vos/vos.h"

// Not built yet: do nothing.
void sys_ctrl_power_on();
void sys_ctrl_power_off();
// The smart-class power key; true when the room state changed. Not built yet: false.
eOsBool proc_cnt_smart_class_pwr_on();

// External power off after its delay: the tick starts the delay and runs the
// countdown (true when the outlets changed). Not built yet: do nothing, false.
void CntStartExtPwrOffDelayTimer();
eOsBool ext_pwr_off_delay_time_proc();
