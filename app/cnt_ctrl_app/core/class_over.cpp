#include "app/cnt_ctrl_app/core/class_over.h"

void class_over_alarm_loop_timer_init() {}

void class_over_alarm_handler() {}

void class_over_time_out_proc() {}

void class_over_server_alarm_expire_timer_clear() {}
void class_over_alarm_loop_extend_timer_init() {}
