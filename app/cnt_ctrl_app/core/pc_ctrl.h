// PC control: the all-in-one PC power button.
#pragma once

#include "platform/vos/vos.h"

#include <cstdint>

// Prints the wall-clock time (local time) on one line.
void printCurTime();

// Releases the PC power button (200 ms timer callback). Not built yet: 0.
int32_t PcPowerTimerProc(void* arg);

// One-second work of the PC control: the built-in PC watch (true when the PC
// state changed), the wake-on-LAN retry and the end of the wait for the PC.
// Not built yet: do nothing, false.
eOsBool all_in_pc_act_timer_proc();
void link_pc_wol_update_delay_time();
void pc_led_flash_time_proc();
// The linked PC's heartbeat came (non-zero) or stopped (0). Not built yet:
// does nothing.
void proc_ext_linkage_pc_status(uint8_t status);
