// Main settings record and its write-back.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "lib/records/cmd_slot.h"
#include "lib/records/records.h"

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
