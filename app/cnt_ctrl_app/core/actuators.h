// Room actuators: outlets, relays, locks, hot-plug lines, reader beeper,
// electric clock and wake-on-LAN.
//
// Each operation knows the board variants on which its output exists and does
// nothing elsewhere, so callers invoke them unconditionally. They keep no state
// of their own beyond the outlet and monitor-input states of the runtime
// record, take no lock (the clock frame takes the USB-serial port's lock) and
// ignore the GPIO layer's results.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/store/store_state.h"

// ---- Locks and the decoder board ----------------------------------------------------
// All-in-one PC door lock (boards 3 and 5): output 14 = 1 when on is 1, else 0.
void all_in_one_pc_door_lock_set(int on);
// Electric lock (all boards but 1 and 3): output 17 = not T when on is 1, else
// T, T being the lock polarity of the advanced settings.
void ele_lock_set(int on);
// Decoder board power (boards other than 3 and 5 without a VLAN switch):
// output 14 = 1 when on is 1, else 0.
void decoder_mcu_state_set(int on);

// ---- External outlets (the outlet state is written before the output) --------------
void ext_pwr1_ctrl_on();
void ext_pwr1_ctrl_off();
void ext_pwr2_ctrl_on();
void ext_pwr2_ctrl_off();
void cnt_local_ext_pwr3_ctrl_on();
void cnt_local_ext_pwr3_ctrl_off();
// Projector mains relay.
void dev_set_prj_pwr_ctrl_on();
void dev_set_prj_pwr_ctrl_off();
// Every outlet whose purpose (power-interface settings) is the shield device.
void shield_device_ctrl_power_on();
void shield_device_ctrl_power_off();

// ---- Video --------------------------------------------------------------------------
// HDMI hot-plug line of input 1, 2 or 3 (boards 4 and 5 with the hot-plug path).
void cnt_set_hdmi_hpd_st(int input, int level);
// Selects the all-in-one PC's monitor input (LVDS 0 or HDMI 1) on the HDMI
// switch's second output when it differs from the current one.
void all_in_one_pc_mon_ctrl_set_input(eHdmiInputType input);

// ---- Card-reader beeper ----------------------------------------------------------------
// Beeper on: sets the Caps Lock LED bit of the console's keyboard LEDs.
void StartIcReaderBeep();
// Beeper off (a software-timer callback; arg is not read): 0, or -1 when the
// console cannot be opened.
int32_t CloseIcReaderBeep(void* arg);

// ---- Electric clock and the linked PC ------------------------------------------------
// Sends the clock's display-time frame when the USB-serial port drives the
// electric clock.
void SendEleClockDisplayTimeCmd();
// Runs the wake-on-LAN program with the PC-link MAC text as its one argument
// and waits for it: its exit status, or -1 when it could not be run, was
// killed or timed out.
int cnt_send_wol_to_pc();

// ---- Authentication ---------------------------------------------------------------------
// The authentication record when a user is signed in (state SUCC and a card
// number of 1 to 31 characters), else null. Manager task only.
icReadCtrlInfo* GetIcAuthInfo();
// Clears the record (no one signed in). Manager task only.
void ic_auth_clear();
// Any task: a copy of the signed-in user's card number (cut to len - 1
// characters), false when no one is signed in.
bool ic_auth_copy_card_id(char* cardId, size_t len);
