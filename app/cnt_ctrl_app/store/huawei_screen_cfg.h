// Huawei screens: settings record, its file and the one-second timer.
#pragma once

#include <cstdint>

#include "lib/records/records.h"

// Loads /opt/smp86xx/config/huaWeiScrBinCfg into the live record (up to 84
// bytes). A missing file zeroes the record and is created with 84 zero bytes.
void load_huawei_screen_cfg();
// Takes the 84 bytes at dataP as the live record and writes them to the file
// (replaced whole by rename, mode 0600: it holds the screens' password).
// 0, or -1 when the file cannot be written (the record is taken anyway).
int save_huawei_screen_cfg(const uint8_t* dataP);
// A copy of the live settings record.
huaWeiScreenCfgInfo_t sys_cfg_get_huawei_screen_cfg();
uint8_t sys_cfg_get_huawei_screen_is_pwr_ctrl();
// The screens' one-second timer (not built yet: nothing).
void proc_huawei_screen_timer();
