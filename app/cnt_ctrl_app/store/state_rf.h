// RF device state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

// Sets the number of RF devices and the accessors to their byte arrays and online mask. Ids run
// from 0 to 31 and serve both as array index and as bit number in the uint32_t mask, so a larger
// count needs a wider mask. It also fixes the size of the stored name table.
constexpr unsigned CNT_RF_DEV_MAX = 32;
typedef uint8_t tRfDevByteArray[CNT_RF_DEV_MAX];

StoreGuard<tRfDevByteArray> sys_state_get_rf_dev_status();
StoreGuard<tRfDevByteArray> sys_state_get_rf_dev_ctrl();
StoreGuard<tRfDevByteArray> sys_state_get_rf_dev_last_valid_ctrl();
StoreGuard<tRfDevByteArray> sys_state_get_rf_dev_cur_local_act();
StoreGuard<tRfDevByteArray> sys_state_get_rf_curtain_last_cmd();
uint8_t sys_state_get_special_rf_dev_status(uint8_t devid);
uint8_t sys_state_get_special_rf_dev_ctrl(uint8_t devid);
void sys_state_set_rf_dev_status(uint8_t devId, uint8_t state);
void sys_state_set_rf_dev_cur_local_act(uint8_t devId, uint8_t rfcmd);
uint32_t sys_state_get_rf_dev_online_status();
// Changes the bit of one device: any nonzero status sets it, zero clears it.
void sys_state_set_rf_dev_online_status(uint8_t rf_dev_id, uint32_t status);
void sys_state_set_rf_dev_online_mask(uint32_t mask);
void sys_state_init_rf_dev_cur_local_act();
