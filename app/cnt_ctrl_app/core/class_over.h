// Class-over alarm.
#pragma once

// Arms the class-over alarm: due after the alarm time.
void class_over_alarm_loop_timer_init();
// The teacher extended the class: due after the server's extension, else
// after the extension time.
void class_over_alarm_loop_extend_timer_init();

// The alarm check of each tick, and the class-over power-off when its
// countdown (gClassOverTime) ends.
void class_over_alarm_handler();
void class_over_time_out_proc();

// The server ends the class: the class-over alarm falls due now.
void class_over_server_alarm_expire_timer_clear();
