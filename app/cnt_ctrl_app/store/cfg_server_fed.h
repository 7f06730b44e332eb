// State file, offline schedule, server-fed records.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "lib/records/cmd_slot.h"
#include "lib/records/records.h"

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
// The card list of a LAN server, kept apart from the offline list: count,
// then the numbers, little-endian, in /opt/smp86xx/icdata (replaced whole).
// 0, or -1 when it cannot be written.
int save_lan_ic_list(const uint32_t* cards, uint32_t count);

// Written with mode 0600 (holds the account's signing password).
void load_open_api_account_cfg();
void save_open_api_account_cfg(const tOpenApiAccountInfo* cfg);
tOpenApiAccountInfo sys_cfg_get_open_api_account_info();
