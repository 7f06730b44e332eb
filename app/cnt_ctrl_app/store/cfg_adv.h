// Advanced settings.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "lib/records/cmd_slot.h"
#include "lib/records/records.h"

void load_sys_adv_cfg();
void save_sys_adv_cfg(const cnt_sys_adv_cfg* cfg);
StoreGuard<const cnt_sys_adv_cfg> sys_cfg_get_adv_cfg();
cnt_sys_adv_cfg sys_cfg_get_adv_cfg_copy();
int sys_cfg_get_lcd_dft_src();
int sys_state_get_ic_card_offline_pwr_off_delay_time();
int sys_cfg_get_vx61_scn_ctrl_flag();
int sys_cfg_get_telnet_enable_flag();
int sys_cfg_get_ext_pwr_delay();
int sys_cfg_get_ele_lock_delay();
int sys_cfg_get_vx62_lcd_delay();
int sys_cfg_get_ext_pwr_link_brd_flag();
int sys_cfg_get_vx62_prj_ctrl();
int sys_cfg_get_aud_brd_switch_en_flag();
int sys_cfg_get_ele_locker_gpio_level_type();
int sys_cfg_get_igmp_version_type();
int sys_cfg_get_amp_type();
int sys_cfg_get_main_disp_info();
int sys_cfg_get_sec_disp_info();
int sys_cfg_get_prj_alarm_dis_flag();
int sys_cfg_get_prj2_ctrl_intf_type();
int sys_cfg_get_ext_com_ctrl_intf_type();
int sys_cfg_get_usb_com_ctrl_intf_type();
int sys_cfg_get_language_switch_disable_flag();
int sys_cfg_get_sys_pwr_off_lock_time();
StoreGuard<const char> sys_cfg_get_phone_number();
int sys_cfg_get_mic_num();
int sys_cfg_get_mic_alarm_disable_flag();
int sys_cfg_get_wireless_mic_dis_dsp_flag();
int sys_cfg_get_auto_chnnl_switch_en_flag();
int sys_cfg_get_pwr_off_rf_device_dis_flag();
int sys_cfg_get_io_high_event_link_enable_flag_cfg();
int sys_cfg_get_io_high_event_cnt_pwr_act_cfg();
int sys_cfg_get_io_low_event_cnt_pwr_act_cfg();
int sys_cfg_get_io_high_event_detect_time_cfg();
int sys_cfg_get_io_low_event_link_enable_flag_cfg();
int sys_cfg_get_io_low_event_detect_time_cfg();
int sys_cfg_get_face_ai_en_flag();
int sys_cfg_get_face_token_type();
int sys_cfg_get_face_ai_pwr_off_delay();
int sys_cfg_get_panel_beep_enable_flag();
int sys_cfg_get_user_feedback_enable_flag();
int sys_cfg_get_brd_force_prj_on_flag();
int sys_cfg_get_sys_offline_panel_power_on_disble();
int sys_cfg_get_ele_clock_cfg_disable_flag();
int sys_cfg_get_wireless_mic_shield_wired_mic_flag();
int sys_cfg_get_wireless_5G_mic_enable_flag();
int sys_cfg_get_class_over_alarm_time();
int sys_cfg_get_mic_voice_limit_value();
int sys_cfg_get_extend_class_over_delay_alarm_time();
int sys_cfg_get_class_over_delay_voice_reminder_dis_flag();
int sys_cfg_get_is_force_brd_vol_adj();
int sys_cfg_get_same_disp_switch_en_flag();
int sys_cfg_get_auto_chnnl_switch_delay();
int sys_cfg_get_chnl_async_switch_send_en_flag();
int sys_cfg_get_scrn_link_prj_disable_flag();
int sys_cfg_get_sys_pwr_on_lock_time();
int sys_cfg_get_mic_lock_delay();
int sys_cfg_get_sys_log_enable_flag();
int sys_cfg_get_pwr_off_qm74_mic_dis_flag();
