// External recorder, external audio, microphone equaliser.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "lib/records/cmd_slot.h"
#include "lib/records/records.h"

// Serial baud-rate codes the external devices cannot take (0, 1, 8, 9) become 5.
uint8_t third_dev_baud_code(uint8_t code);

void load_sys_third_rec_cfg();
// Corrects the baud code in the caller's record, stores and writes it, then
// loads it again.
void save_sys_third_rec_cfg(cnt_rec_dev_cfg* dataP);
void load_sys_third_rec_rtsp_url();
void save_sys_third_rec_rtsp_url(const char* pRtspUrl);
void reset_third_sync_val();
StoreGuard<const cnt_rec_dev_cfg> sys_cfg_get_third_rec_cfg();
// Corrects the baud code of the record in memory (not in its file); the code
// it then holds.
uint8_t sys_cfg_fix_third_rec_baud();
int sys_cfg_get_embeded_rec_dev_flag();
int sys_cfg_get_rec_pwr_linkage_flag();
void set_rec_cfg(const record_cfg* cfg);

void load_third_aud_dev_cfg();
void save_third_aud_dev_cfg(const third_aud_dev_cfg* dataP);
StoreGuard<const third_aud_dev_cfg> sys_get_third_aud_dev_cfg();
// As sys_cfg_fix_third_rec_baud, for the external audio record.
uint8_t sys_fix_third_aud_baud();
StoreGuard<const third_aud_cmd> sys_get_third_aud_cmd(uint8_t audType);
uint8_t sys_get_third_aud_ctrl_enable(uint8_t audType);
uint8_t sys_get_third_audio_state(uint8_t audType);
void sys_set_third_audio_state(uint8_t audType, uint8_t stat);
void sys_reset_third_aud_stat(uint8_t audType);

void load_sys_5g_mic_cfg();
void save_sys_5g_mic_cfg(const cnt_5g_mic_cfg* dataP);
uint8_t sys_get_5g_mic_ffp_enable();
StoreGuard<const cnt_5g_mic_cfg> sys_get_5g_mic_cfg();
