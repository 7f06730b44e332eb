// Projector power control: first projector and HDBaseT projector.
#pragma once

#include "platform/vos/vos.h"

// Not built yet: do nothing.
void proj_ctrl_power_on();
void proj_ctrl_power_off();
void hdbt_proj_ctrl_power_on();
void hdbt_proj_ctrl_power_off();

// Actions of the projector countdowns at zero, called by the one-second tick;
// true when the projector state changed. Not built yet: false.
eOsBool proj_ctrl_close_timer_proc();
eOsBool proj_ctrl_power_on_delay_time_proc();
eOsBool proj_ctrl_open_time_proc();
eOsBool proj_ctrl_lamp_detect_time();
eOsBool hdbt_proj_ctrl_close_timer_proc();
eOsBool hdbt_proj_ctrl_open_time_proc();
eOsBool hdbt_proj_ctrl_lamp_detect_time();
eOsBool proj_brd_action_proc();
eOsBool proj_ctrl_power_off_time_proc();
eOsBool hdbt_proj_ctrl_power_off_time_proc();
void hdbt_prj_action_proc();
