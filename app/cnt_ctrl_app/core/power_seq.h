// Power-on and power-off sequences of the room.
#pragma once

#include "platform/vos/vos.h"

// Every way of switching the room on or off ends here. Neither checks the
// system enable state. A power-on while on only restarts the class-over alarm;
// a power-off while off only gives a qm74 box its microphones back.
void sys_ctrl_power_on();
void sys_ctrl_power_off();
// The smart-class power key; true when the room state changed.
eOsBool proc_cnt_smart_class_pwr_on();

// External power off after its delay (0 in the settings: 120 s): the tick
// starts the delay when it is not running and runs the countdown (true when
// the outputs were switched off). Power-on cancels it.
void CntStartExtPwrOffDelayTimer();
eOsBool ext_pwr_off_delay_time_proc();
