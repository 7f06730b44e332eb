// Projectors.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "lib/records/cmd_slot.h"
#include "lib/records/records.h"

// Loads, saves and reads the settings of two projectors, mostly through matching pairs of
// functions. load_first_prj_cfg needs the main record in place, because it exchanges values with
// it. The guard getters give access to live data under the record's lock, while the numeric
// getters return plain values.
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
// Derived from the stored stop_bit code; the interval getters below use data_bit.
int sys_cfg_get_prj_open_close_act_num();
int sys_cfg_get_hdbt_prj_open_close_act_num();
int sys_cfg_get_prj_open_close_act_intvl();
int sys_cfg_get_hdbt_prj_open_close_act_intvl();
int sys_cfg_get_prj_scrn_used();
int sys_cfg_get_hdbt_prj_scrn_used();
