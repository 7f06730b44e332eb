// PC control: the built-in PC's power button and watch, the linked PC's
// wake-on-LAN, heartbeat and shut-down, and the PC LEDs.
#pragma once

#include <cstdint>

#include "platform/vos/vos.h"

// Seconds the PC LEDs flash while the PC starts or stops.
constexpr uint32_t PC_LED_FLASH_S = 120;
// Seconds between two wake-on-LAN packets.
constexpr uint32_t LINK_PC_WOL_S = 5;

// Prints the wall-clock time (local time) and its milliseconds on one line.
void printCurTime();

// Releases the PC power button (200 ms timer callback, timer task).
int32_t PcPowerTimerProc(void* arg);
// Presses the built-in PC's power button for 200 ms; an armed release is
// stopped first (with the "stop" lines when stopSaid, naming fn).
void press_pc_button_200ms(bool stopSaid = false, const char* fn = nullptr);

// One-second work of the PC control: the built-in PC watch (true when the PC
// state changed), the wake-on-LAN re-arm and the built-in start retry, and the
// end of the wait for the PC.
eOsBool all_in_pc_act_timer_proc();
void link_pc_wol_update_delay_time();
void pc_led_flash_time_proc();
// The linked PC's heartbeat came (non-zero) or stopped (0).
void proc_ext_linkage_pc_status(uint8_t status);
// Server PC command: 0 off, 1 on, other values force off.
void proc_local_pc_pwr_action(uint8_t pcCmd);
// Panel PC key for a linked external PC.
void proj_ctrl_video_switch();
