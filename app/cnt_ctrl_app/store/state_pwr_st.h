// Power statistics (devices 0..32).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

// Number of entries, so valid indexes end at 32. The getters return 0 beyond that and the setters
// do nothing.
constexpr unsigned CNT_PWR_ST_DEV_MAX = 33;
// 0xFFFF after ResetDevPwrStStatus, until an index is set.
uint16_t sys_state_get_rf_dev_pwr_st_idx(uint8_t devId);
void sys_state_set_rf_dev_pwr_st_idx(uint8_t devId, uint16_t idx);
uint32_t sys_state_get_dev_cur_pwr_st_period(uint8_t idx);
void sys_state_set_dev_cur_pwr_st_period(uint8_t idx, uint32_t val);
uint32_t sys_state_get_dev_cur_pwr_st_val(uint8_t idx);
void sys_state_set_dev_cur_pwr_st_val(uint8_t idx, uint32_t val);
uint32_t sys_state_get_dev_hr_st_period(uint8_t idx);
void sys_state_set_dev_hr_st_period(uint8_t idx, uint32_t val);
uint32_t sys_state_get_dev_hr_st_val(uint8_t idx);
void sys_state_set_dev_hr_st_val(uint8_t idx, uint32_t val);
// From here on the values belong to the controller itself and take no device index.
uint16_t sys_state_get_cnt_pwr_st_idx();
void sys_state_set_cnt_pwr_st_idx(uint16_t v);
uint32_t sys_state_get_cnt_pwr_st_timestamp();
void sys_state_set_cnt_pwr_st_timestamp(uint32_t v);
uint32_t sys_state_get_cnt_pwr_st_period();
void sys_state_set_cnt_pwr_st_period(uint32_t v);
uint32_t sys_state_get_cnt_cur_pwr_st_period();
void sys_state_set_cnt_cur_pwr_st_period(uint32_t v);
// Clears the device entries and the controller's values; not one atomic step.
void ResetDevPwrStStatus();
