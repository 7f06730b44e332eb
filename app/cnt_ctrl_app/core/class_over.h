// Class-over alarm.
#pragma once

// Arms the class-over alarm loop. Not built yet: does nothing.
void class_over_alarm_loop_timer_init();

// The alarm check of each tick, and the class-over power-off when its
// countdown (gClassOverTime) ends. Not built yet: do nothing.
void class_over_alarm_handler();
void class_over_time_out_proc();

// The server ends the class: the class-over alarm falls due now. Not built
// yet: does nothing.
void class_over_server_alarm_expire_timer_clear();
void class_over_alarm_loop_extend_timer_init();  // the class extended; not built yet: does nothing
