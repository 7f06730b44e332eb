// Settings records of the store: loading, defaults, accessors and write-back.
//
// Each record has a lock of its own. Getters of single fields copy the value
// out under it; getters that hand a record out for reading in place return a
// StoreGuard that holds the lock while the caller uses it (keep it short, call
// nothing else meanwhile). Saves replace the record and write its file whole
// (temporary file and rename).
#pragma once

#include <pthread.h>

#include <cstdint>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "lib/records/cmd_slot.h"
#include "lib/records/records.h"

// ---- Main settings record and its write-back --------------------------------------
// The lock of the main record and its write-back flag (a runtime-layer mutex;
// statically initialised, so it is usable before the store start-up).
extern pthread_mutex_t cfg_mutex;

// Start-up step: loads devcfg (fallback /home/devcfg, else the reset value),
// then writes /var/config. Needs the device id.
void load_config();
// Writes devcfg and /var/config from the record. 0, or -1.
int save_config();
// Replaces the record but keeps the enable state; marks it for write-back and
// then sends the panel its description and advanced settings.
void set_sys_cfg(const central_ctrl_cfg* cfg);
void central_ctrl_set_sys_enable_stat(uint8_t state);
// Start-up only: sets the enable state without marking a write-back (the
// offline schedule has no entry in the future).
void central_ctrl_set_sys_enable_stat_at_start(uint8_t state);
uint8_t central_ctrl_get_sys_enable_stat();
uint8_t central_ctrl_get_sys_pwr_opt();
// Called by the one-second tick: 0 when nothing was pending, 1 after writing,
// -1 when the write failed (the record stays marked and the next tick tries
// again; the error line is printed at most once a minute).
int flush_cfg_eeprom();
// 1 while a change waits for the write-back.
uint8_t sys_cfg_write_back_pending();

StoreGuard<const central_ctrl_cfg> sys_cfg_get_sys_cfg();
StoreGuard<const central_ctrl_cfg> get_sys_cfg();
// A copy of the record.
central_ctrl_cfg sys_cfg_get_sys_cfg_copy();
StoreGuard<const char> sys_cfg_get_dev_name();
StoreGuard<const char> sys_cfg_get_dev_desc();

void load_cnt_dsp_cfg();
StoreGuard<const dsp_aud_cfg> sys_cfg_get_cnt_dsp_cfg();
int sys_cfg_get_dsp_enable_flag();

int sys_cfg_ana_brd_enable();
int sys_cfg_is_prj_linkage_open();
int sys_cfg_is_pc_linkage_open();
int sys_cfg_is_mic_linkage_open();
int sys_cfg_is_hdbt_linkage_open();
int sys_cfg_get_vga_resolution();
int sys_cfg_get_brdcst_off_delay();
int sys_Cfg_get_audio_amp();
int sys_Cfg_get_audio_bass();
int sys_Cfg_get_audio_treble();
int sys_Cfg_get_mic_amp();
int sys_Cfg_get_mic_bass();
int sys_Cfg_get_mic_treble();
int sys_Cfg_get_brd_vol();
int sys_cfg_get_hdmi_audio_flag();
int sys_cfg_get_brd_video_brightnss_adj();
int sys_cfg_get_cnt_embedid_cfg();
int sys_cfg_get_dft_audio_vol();
int sys_cfg_get_dft_mic_vol();
int sys_cfg_get_dft_av();

// ---- Projectors -------------------------------------------------------------------------
void load_first_prj_cfg();
void load_hdbt_prj_cfg();
void save_first_prj_cfg(const cnt_projector_cfg* cfg);
void save_hdbt_prj_cfg(const cnt_projector_cfg* cfg);
StoreGuard<const cnt_projector_cfg> sys_cfg_get_first_projector_cfg();
StoreGuard<const cnt_projector_cfg> sys_cfg_get_hdbt_cfg();
StoreGuard<const projector_cmd> sys_cfg_get_prj_cmd();
StoreGuard<const projector_cmd> sys_cfg_get_hdbt_prj_cmd();
StoreGuard<const char> sys_cfg_get_prj1_type();
uint32_t sys_cfg_get_prj_pwr_off_delay();
uint32_t sys_cfg_get_hdbt_prj_pwr_off_delay();
uint32_t sys_cfg_get_scr_scroll_delay();
uint32_t sys_cfg_get_hdbt_prj_scr_scroll_delay();
projector_serial_chnn sys_cfg_get_first_prj_channel_select();
projector_serial_chnn sys_cfg_get_second_prj_channel_select();
int sys_cfg_get_prj_open_close_act_num();
int sys_cfg_get_hdbt_prj_open_close_act_num();
int sys_cfg_get_prj_open_close_act_intvl();
int sys_cfg_get_hdbt_prj_open_close_act_intvl();
int sys_cfg_get_prj_scrn_used();
int sys_cfg_get_hdbt_prj_scrn_used();

// ---- Advanced settings ---------------------------------------------------------------------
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

// ---- RF linkage ---------------------------------------------------------------------------------
void load_rf_link_cfg();
void save_rf_link_cfg(const cnt_rf_link_cfg* cfg);
StoreGuard<const cnt_rf_link_cfg> sys_cfg_get_rf_link_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_open_link_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_open_link_act_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_close_link_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_close_link_act_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_prj_link_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_io_high_event_link_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_io_high_event_link_act_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_io_low_event_link_act_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_io_low_event_link_cfg();
StoreGuard<const uint8_t> sys_cfg_get_rf_32_channel_dev_open_link_time();
StoreGuard<const uint8_t> sys_cfg_get_rf_32_channel_dev_close_link_time();
uint32_t sys_cfg_get_vx62_rf_32_channel_disable_flag();

// ---- External recorder, external audio, microphone equaliser --------------------------------------
void load_sys_third_rec_cfg();
// Corrects the baud code in the caller's record, stores and writes it, then
// loads it again.
void save_sys_third_rec_cfg(cnt_rec_dev_cfg* dataP);
void load_sys_third_rec_rtsp_url();
void save_sys_third_rec_rtsp_url(const char* pRtspUrl);
void reset_third_sync_val();
StoreGuard<const cnt_rec_dev_cfg> sys_cfg_get_third_rec_cfg();
int sys_cfg_get_embeded_rec_dev_flag();
int sys_cfg_get_rec_pwr_linkage_flag();
void set_rec_cfg(const record_cfg* cfg);

void load_third_aud_dev_cfg();
void save_third_aud_dev_cfg(const third_aud_dev_cfg* dataP);
StoreGuard<const third_aud_dev_cfg> sys_get_third_aud_dev_cfg();
StoreGuard<const third_aud_cmd> sys_get_third_aud_cmd(uint8_t audType);
uint8_t sys_get_third_aud_ctrl_enable(uint8_t audType);
uint8_t sys_get_third_audio_state(uint8_t audType);
void sys_set_third_audio_state(uint8_t audType, uint8_t stat);
void sys_reset_third_aud_stat(uint8_t audType);

void load_sys_5g_mic_cfg();
void save_sys_5g_mic_cfg(const cnt_5g_mic_cfg* dataP);
uint8_t sys_get_5g_mic_ffp_enable();
StoreGuard<const cnt_5g_mic_cfg> sys_get_5g_mic_cfg();

// ---- Network, PC link, power interfaces, room layout -----------------------------------------------
void load_net_cfg();
void set_net_param_cfg(const net_param* cfg);
StoreGuard<const net_param> sys_state_get_net_info_config();
int load_sys_vlan_cfg(srv_vlan_config* srvCfgP);
void save_sys_vlan_cfg(const srv_vlan_config* dataP);
// Reads pclinkcfg into the store's record (the start-up step).
void load_linkage_pc_cfg();
// Reads pclinkcfg into the caller's record; nothing for null.
void load_linkage_pc_cfg(pclink_cfg* dataP);
void save_linkage_pc_cfg(const pclink_cfg* dataP);
StoreGuard<const pclink_cfg> sys_cfg_get_pc_linkage_cfg();
int sys_cfg_is_ext_pc_linked();
void load_power_interface_cfg();
void save_power_interface_cfg(const cnt_power_interface_cfg* dataP);
StoreGuard<const cnt_power_interface_cfg> sys_cfg_get_power_interface_cfg();
void load_shield_device_state();
void save_shield_device_state(uint8_t state);
uint8_t sys_cfg_get_shield_device_state();
void load_ext_io_cfg();
void save_ext_io_cfg(const central_ext_io_cfg* dataP);
StoreGuard<const central_ext_io_cfg> sys_cfg_get_ext_io_cfg();
int sys_cfg_get_ext_io_cfg_flag();
void load_smart_class_cfg();
void save_smart_class_cfg(const cnt_smart_class_cfg* dataP);
StoreGuard<const cnt_smart_class_cfg> sys_cfg_get_smart_class_cfg();
int sys_cfg_get_class_type();
int sys_cfg_get_pri_scn_num();
int isRfIdUsedToCtrlLcd(uint8_t rfId);

// ---- State file, offline schedule, server-fed records -----------------------------------------------
int save_system_state();
int load_system_state();
void load_offline_ctrl_table();
void offline_ctrl_table_update(const tOfflineEnableTable* table);
uint8_t offline_ctrl_proc_tick();
int offline_table_is_out_of_date();
// A copy of the ten schedule entries.
void sys_cfg_get_offline_ctrl_table(tOfflineEnableTable table[OFFLINE_TABLE_NUM]);

void load_sys_cnt_trouble_state();
void save_sys_cnt_trouble_state(int32_t state);

void load_env_para_cfg();
void save_env_para_cfg(const envpara_table_cfg_Typedef* cfg);
StoreGuard<const envpara_table_cfg_Typedef> cnt_get_envpara_cfg_table();
// Builds the RS485 sensor table from the configuration and hands it to the
// environment-sensor link.
void set_env_para_table(const envpara_table_cfg_Typedef* cfgP);

void load_chann_name_cfg();
void save_chann_name_cfg(const tChannNameConfig* cfg);
StoreGuard<const tChannNameConfig> sys_state_get_chann_name_config();
void load_pic_upgrade_cfg();
void save_pic_upgrade_cfg(const tMqttLogoPicUpgrade* cfg);
StoreGuard<const tMqttLogoPicUpgrade> sys_state_get_pic_upgrade_config();

// Head of the IC-card list; the guard holds muxLock, which also covers reads
// and rewrites of the icdata file by its holder.
struct tIcDataSyncConfig {
    pthread_mutex_t muxLock;
    int32_t syncVal;
    uint32_t icDataNum;
};
void load_ic_offline_data_cfg();
StoreGuard<tIcDataSyncConfig> sys_cfg_get_ic_data_sync_cfg();

// Written with mode 0600 (holds the account's signing password).
void load_open_api_account_cfg();
void save_open_api_account_cfg(const tOpenApiAccountInfo* cfg);
tOpenApiAccountInfo sys_cfg_get_open_api_account_info();
