// RF linkage.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "lib/records/cmd_slot.h"
#include "lib/records/records.h"

// Run this before relying on the getters, which read memory only and never the file.
void load_rf_link_cfg();
// Null is ignored. A successful save also rewrites the RF fields of the advanced settings.
void save_rf_link_cfg(const cnt_rf_link_cfg* cfg);
StoreGuard<const cnt_rf_link_cfg> sys_cfg_get_rf_link_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_open_link_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_open_link_act_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_close_link_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_close_link_act_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_prj_link_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_io_high_event_link_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_io_high_event_link_act_cfg();
// This pair is declared action first, then link, the reverse of the high-event pair above.
uint32_t sys_cfg_get_rf_32_channel_dev_io_low_event_link_act_cfg();
uint32_t sys_cfg_get_rf_32_channel_dev_io_low_event_link_cfg();
// Shares the record's mutex, so a held guard keeps savers waiting.
StoreGuard<const uint8_t> sys_cfg_get_rf_32_channel_dev_open_link_time();
StoreGuard<const uint8_t> sys_cfg_get_rf_32_channel_dev_close_link_time();
uint32_t sys_cfg_get_vx62_rf_32_channel_disable_flag();
