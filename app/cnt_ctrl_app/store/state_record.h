// Runtime state record: plain pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/state_types.h"
#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

// Gives access to one runtime state record that other code writes through setters and reads
// through getters. Most of the interface is plain pairs that pass a value in and out by copy,
// while the last group has rules of its own, such as range checks, bits in a shared byte or a
// value that depends on a setting. Larger structures are handed out in a StoreGuard instead of as
// a copy. For the call state there is also a wait with a timeout, which is woken by sets of that
// state.
void sys_state_set_cur_proj(ePrjInputType v);
// The enum is 32 bits wide and may hold a number without a name, so a switch over the result needs
// a default branch.
ePrjInputType sys_state_get_cur_proj();
void sys_state_set_cur_cnt_mon(ePrjInputType v);
ePrjInputType sys_state_get_cur_cnt_mon();
void sys_state_set_def_av(eAvSrcType v);
eAvSrcType sys_state_get_def_av();
void sys_state_set_cur_audio(eAudiotType v);
eAudiotType sys_state_get_cur_audio();
void sys_state_set_screen_state(eScrScrollStat v);
eScrScrollStat sys_state_get_screen_state();
void sys_state_set_hdbt_screen_state(eScrScrollStat v);
void sys_state_set_project_state(eCntCtrlPrjPwrStat v);
eCntCtrlPrjPwrStat sys_state_get_project_state();
void sys_state_set_hdbt_project_state(eCntCtrlPrjPwrStat v);
eCntCtrlPrjPwrStat sys_state_get_hdbt_project_state();
// The parameter is 8 bits wide: an int of 300 arrives here as 44 (300 - 256), so limit larger
// values before the call.
void sys_state_set_audio_vol(uint8_t v);
uint8_t sys_state_get_audio_vol();
void sys_state_set_mic_vol(uint8_t v);
uint8_t sys_state_get_mic_vol();
void sys_state_set_mute(eOsBool v);
eOsBool sys_state_get_mute();
void sys_state_set_mic_state(eOsBool v);
eOsBool sys_state_get_mic_state();
void sys_state_set_sys_power(eOsBool v);
eOsBool sys_state_get_sys_power();
void sys_state_set_proj_lamp(eOsBool v);
eOsBool sys_state_get_proj_lamp();
void sys_state_set_hdbt_proj_lamp(eOsBool v);
eOsBool sys_state_get_hdbt_proj_lamp();
void sys_state_set_proj_lamp_time(uint32_t v);
uint32_t sys_state_get_proj_lamp_time();
void sys_state_set_sys_time(uint32_t v);
uint32_t sys_state_get_sys_time();
void sys_state_set_proj_time(uint32_t v);
uint32_t sys_state_get_proj_time();
void sys_state_set_trouble_flags(uint8_t v);
uint8_t sys_state_get_trouble_flags();
// Signed, unlike the volumes, so the gain can be negative. Keeping the result in a uint8_t would
// turn -3 into 253.
void sys_state_set_brd_gain(int8_t v);
int8_t sys_state_get_brd_gain();
void sys_state_set_cur_brd_vol(uint8_t v);
uint8_t sys_state_get_cur_brd_vol();
void sys_state_set_ext_lock_state(eOsBool v);
eOsBool sys_state_get_ext_lock_state();
void sys_state_set_lock_state(eOsBool v);
// The setter takes eOsBool but this returns uint8_t, so test for zero or nonzero. The ready state
// and the PC door lock state have the same mix of types.
uint8_t sys_state_get_lock_state();
void sys_state_set_sys_ready_state(eOsBool v);
uint8_t sys_state_get_sys_ready_state();
void sys_state_set_ext_audio_state(eOsBool v);
eOsBool sys_state_get_ext_audio_state();
void sys_state_set_ang_pc_audio_state(eOsBool v);
eOsBool sys_state_get_ang_pc_audio_state();
// eHdmiInputType numbers its sources differently from ePrjInputType, so map by name and do not
// cast: 3 is VDP there but broadcast video here.
void sys_state_set_cur_all_in_one_pc_mon(eHdmiInputType v);
eHdmiInputType sys_state_get_cur_all_in_one_pc_mon();
void sys_state_set_cur_disp_resolution(uint8_t v);
uint8_t sys_state_get_cur_disp_resolution();
void sys_state_set_mon_lcd_state(eOsBool v);
void sys_state_set_pc_door_lock_state(eOsBool v);
uint8_t sys_state_get_pc_door_lock_state();
void sys_state_set_cur_hdmi_audio_flag(eOsBool v);
eOsBool sys_state_get_cur_hdmi_audio_flag();
void sys_state_set_cur_embeded_edid_flag(eOsBool v);
eOsBool sys_state_get_cur_embeded_edid_flag();
void sys_state_set_local_ip(uint32_t v);
uint32_t sys_state_get_local_ip();
void sys_state_set_server_ip(uint32_t v);
// The sniffer's address while the sniffer flag is set, else the server address.
uint32_t sys_state_get_server_ip();
// Read back through sys_state_get_server_ip while the sniffer flag is set. Store the address
// before setting the flag, or a reader in between gets the previous sniffer address.
void sys_state_set_sniffer_ip(uint32_t v);
// Switches which address sys_state_get_server_ip returns. While it is set, do not save that result
// as the server address, since it is the sniffer's.
void sys_state_set_connect_for_sniffer_flag(eOsBool v);
eOsBool sys_state_get_connect_for_sniffer_flag();
void sys_state_set_magic_id(uint32_t v);
uint32_t sys_state_get_magic_id();
void sys_state_set_cnt_local_pc_state(uint8_t v);
uint8_t sys_state_get_cnt_local_pc_state();
void sys_state_set_cnt_ip_talk_st(cntIpTalkStatus v);
// A snapshot that another thread may change right after the call. Code that must follow a change
// should use sys_state_wait_cnt_ip_talk_st.
cntIpTalkStatus sys_state_get_cnt_ip_talk_st();
// Waits until the call state is v (true) or timeoutMs pass (false, the
// state is not v). Every set of the state wakes the waiters.
bool sys_state_wait_cnt_ip_talk_st(cntIpTalkStatus v, uint32_t timeoutMs);
void sys_state_set_cnt_ip_talk_port(uint16_t v);
uint16_t sys_state_get_cnt_ip_talk_port();
void sys_state_set_cnt_ip_talk_ip(uint32_t v);
uint32_t sys_state_get_cnt_ip_talk_ip();
void sys_state_set_cnt_trb_st(uint32_t v);
uint32_t sys_state_get_cnt_trb_st();
void sys_state_set_multi_sceen_class_same_disp_flag(eOsBool v);
eOsBool sys_state_get_multi_sceen_class_same_disp_flag();
void sys_state_set_bak_mon_input_type(ePrjInputType v);
ePrjInputType sys_state_get_bak_mon_input_type();
void sys_state_set_cnt_all_pwr_on_flag(eOsBool v);
eOsBool sys_state_get_cnt_all_pwr_on_flag();
void sys_state_set_only_aud_amp_on_flag(eOsBool v);
eOsBool sys_state_get_only_aud_amp_on_flag();
void sys_state_set_vx63_pwr_key_flag(eOsBool v);
eOsBool sys_state_get_vx63_pwr_key_flag();
void sys_state_set_record_state(eCntCtrlRecordStat v);
// Zero means ON and 1 means OFF in eCntCtrlRecordStat, so the result must be compared with the
// names and not tested as a truth value.
eCntCtrlRecordStat sys_state_get_record_state();
void sys_state_set_sys_telnet_ctrl(eOsBool v);
eOsBool sys_state_get_sys_telnet_ctrl();
void sys_state_set_wireless_mic_online_st(eOsBool v);
eOsBool sys_state_get_wireless_mic_online_st();
void sys_state_set_req_logo_sync_flag(eOsBool v);
eOsBool sys_state_get_req_logo_sync_flag();
void sys_state_set_pc_link_try_open_pwr_flag(uint8_t v);
uint8_t sys_state_get_pc_link_try_open_pwr_flag();
void sys_cfg_set_ele_clock_state(uint8_t v);
uint8_t sys_cfg_get_ele_clock_state();
void sys_state_set_class_over_alarm_flag(uint8_t v);
uint8_t sys_state_get_class_over_alarm_flag();
void sys_state_set_class_over_alarm_act_flag(uint8_t v);
uint8_t sys_state_get_class_over_alarm_act_flag();
void sys_state_set_server_alarm_extend_time_value_sec(uint32_t v);
uint32_t sys_state_get_server_alarm_extend_time_value_sec();

// Runtime state record: accessors with behaviour of their own
// Outlets 0..2; other numbers are ignored / read false.
void sys_state_set_extend_dev_power(uint8_t ExtNum, eOsBool power);
// A false result for outlet 3 looks the same as an outlet that is off, so check the number first
// where the difference matters.
eOsBool sys_state_get_extend_dev_power(uint8_t ExtNum);
// What is set here need not read back: after setting true, the getter still returns false while
// the analog broadcast is disabled in the main settings.
void sys_state_set_broadcast(eOsBool v);
// False unless the analog broadcast is enabled in the main settings.
eOsBool sys_state_get_broadcast();
// 1 sets the trouble bit (0, 1, 2), any other value clears it.
void sys_state_set_manual_trouble(eOsBool ts);
void sys_state_set_proj_trouble(eOsBool ts);
// The three trouble setters work on separate bits, so one does not disturb the others: manual (bit
// 0) and this one (bit 2) together give 0x01 | 0x04 = 0x05. A nonzero ts other than 1, such as 2,
// clears the bit.
void sys_state_set_hdbt_prj_trouble(eOsBool ts);
uint8_t sys_state_get_manual_trouble();
uint8_t sys_state_get_proj_trouble();
uint8_t sys_state_get_hdbt_prj_trouble();
// Broadcast video (4) is remembered as the current default source.
void sys_state_set_last_proj(ePrjInputType src);
ePrjInputType sys_state_get_last_proj();
// The session is filled in place through this guard. Keep one guard for the whole of a multi-field
// read or update, and let it go before slow work.
StoreGuard<brd_ses_desc> sys_state_get_dgt_brd();
uint16_t sys_state_get_brd_ses_id();
uint8_t sys_state_get_brd_ses_type();
uint8_t sys_state_get_brd_ses_stream_type();
eOsBool sys_state_is_brd_forced();
eOsBool sys_get_video_brd_state();
eOsBool sys_get_vlc_brd_state();
void sys_cfg_default_ele_clock_state_proc();
StoreGuard<tEleClockMode> sys_state_get_ele_clock_mode();
void sys_state_reset_ele_clock_mode();
uint32_t sys_state_get_curent_actual_time_sec();
uint8_t sys_state_get_alarm_time_value_minute();
uint8_t sys_state_get_alarm_extend_time_value_minute();
uint8_t sys_state_get_class_over_alarm_voice_disable_flag();
