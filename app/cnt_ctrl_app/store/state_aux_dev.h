// Auxiliary devices found on the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

constexpr unsigned CNT_AUX_DEV_MAX = 32;

struct aux_dev_info_Typedef {
    char devName[32];
    char devId[32];
    char version[32];
    char platform[32];
};

struct tAuxDevsData {
    aux_dev_info_Typedef aux_dev_info;
    uint8_t timeouts;
};

void set_aux_dev_info(const aux_dev_info_Typedef* pInfo);
void clear_aux_dev_info(const aux_dev_info_Typedef* pInfo);
void cnt_reset_aux_dev_info_times(const char* pId);
void cnt_clear_all_aux_dev_info();
// Empty guard unless idx < 32 and the slot's four texts are all set.
StoreGuard<aux_dev_info_Typedef> cnt_get_aux_dev_info_by_idx(uint8_t idx);
// 1 when a filled slot names a "vx70" panel.
uint8_t IsSupportVx70();
