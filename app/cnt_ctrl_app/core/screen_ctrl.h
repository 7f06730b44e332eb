// Screen control: the first projector's motor screen (two relays) and the
// HDBaseT screen's state.
#pragma once

#include "platform/vos/vos.h"

// Both relays off, state idle, screen LEDs off.
void scrn_ctrl_auto_scroll_stop();
// Stops first, then runs the motor up / down for the scroll time; a scroll
// time of 0 leaves it stopped.
void scrn_ctrl_auto_scroll_up();
void scrn_ctrl_auto_scroll_down();
// The HDBaseT screen's scroll time ended.
void hdbt_scrn_ctrl_auto_scroll_stop();
