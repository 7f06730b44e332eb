// Video routing of the two outputs, the EDIDs offered to the sources, the
// hot-plug pulses, the per-tick signal checks and the automatic source switch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/cnt_ctrl_app/store/store_state.h"
#include "platform/vos/vos.h"

// Boards 3, 4 and 5 route through the HDMI switch.
bool is_hdmi_switch_board();

// ---- Routing ----------------------------------------------------------------------
// Routes the primary output to an input.
void cnt_proc_proj_input(int inputType);
// Selects the monitor input (secondary output).
void proc_sec_disp_input(int newType);
// Re-applies the current monitor input.
void cnt_mon_ctrl_set_input();
// The multi-screen same-display key.
void proc_cnt_multi_scn_witch();
// Video output and hot-plug lines back on after an input change (tick).
void proj_video_channel_switch_time_proc();

// ---- EDIDs and hot-plug --------------------------------------------------------------
// An EDID block is valid when bytes 0..127 sum to 0 (mod 256) and it starts
// with the header 00 FF FF FF FF FF FF 00. False for fewer than 128 bytes.
bool cnt_edid_is_valid(const uint8_t* edid, size_t len);
// 8-bit sum of bytes 0..127.
uint8_t cnt_edid_sum(const uint8_t* edid);
// Reads the EDID of the display on port record idx into rec (validEdidB set
// when it was read and is valid).
void CntGetDispPortEdidInfo(tDispPortSt* rec, int idx);
// A display port's plug state changed. 0, or -1 for null.
int proc_cnt_hdmi_hpd_event(const tDispPortSt* DispPortStP);
// Offers the right EDID on the port of a new projector / monitor input.
void cnt_proc_hdmi_prj_chn_switch(int curType, int newType);
void cnt_proc_hdmi_mon_chn_switch(int newType);
// Board 5: the wireless-display port offers the same EDID.
void update_v20_allinpc_wifi_disp_port_hdmi(const uint8_t* edidP, int edidLen);
// Locks the automatic switch for 15 seconds after an EDID change.
void LockHdmiAutoSwitch();

// ---- Signal checks and the automatic switch ------------------------------------------
void all_in_one_pc_hdmi_signal_detect();
void cnt_v3_main_board_hdmi_signal_detect();
void cnt_hdmi_signal_auto_detect_proc();
// Switches to a source chosen by the automatic switch.
void hdmi_auto_detect_switch_chnl(int inputType);
// The power-on switch delay: changes are adopted without switching meanwhile.
void SetHdmiAutoSwitchPwrLockTime(uint8_t seconds);
// The PC's HDMI signal is present.
eOsBool GetPcSignalIsActive();
