// Projector power control: first projector and HDBaseT projector.
#pragma once

#include "platform/vos/vos.h"

// Open / close requests (each refuses silently where the projector cannot
// follow it).
void proj_ctrl_power_on();
void proj_ctrl_power_off();
void hdbt_proj_ctrl_power_on();
void hdbt_proj_ctrl_power_off();

// Actions of the projector countdowns at zero, called by the one-second tick;
// true when the projector state changed.
eOsBool proj_ctrl_close_timer_proc();
eOsBool proj_ctrl_power_on_delay_time_proc();
eOsBool proj_ctrl_open_time_proc();
eOsBool proj_ctrl_lamp_detect_time();
eOsBool hdbt_proj_ctrl_close_timer_proc();
eOsBool hdbt_proj_ctrl_open_time_proc();
eOsBool hdbt_proj_ctrl_lamp_detect_time();
eOsBool proj_ctrl_power_off_time_proc();
eOsBool hdbt_proj_ctrl_power_off_time_proc();
// Broadcast-driven open and close, every tick; true when it started one.
eOsBool proj_brd_action_proc();
// Power keep-alive to the HDBaseT receiver, every 5 ticks.
void hdbt_prj_action_proc();
