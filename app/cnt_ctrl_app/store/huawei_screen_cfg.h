// Huawei screens: settings record, its file and the one-second timer.
#pragma once

#include <cstdint>
#include <string>

#include "lib/records/records.h"

// Loads /opt/smp86xx/config/huaWeiScrBinCfg into the live record. A missing
// file zeroes the record and is created with 84 zero bytes; a shorter one
// leaves the record zeroed (no screen controlled).
void load_huawei_screen_cfg();
// Takes the 84 bytes at dataP as the live record and writes them to the file
// (replaced whole by rename, mode 0600: it holds the screens' password).
// 0, or -1 when the file cannot be written (the record is taken anyway).
int save_huawei_screen_cfg(const uint8_t* dataP);
// A copy of the live settings record.
huaWeiScreenCfgInfo_t sys_cfg_get_huawei_screen_cfg();
uint8_t sys_cfg_get_huawei_screen_is_pwr_ctrl();
// Screens handled by the open, close, sleep-check, channel and control passes:
// screenNum, above 2 counted as 2.
int huawei_screen_num(const huaWeiScreenCfgInfo_t& cfg);
// A record text (user name, password): at most 31 characters.
std::string huawei_screen_cfg_text(const char (&field)[32]);

// Timer messages of the screen task.
enum : uint16_t {
    eHUAWEI_SCREEN_MSG_TYPE_TIMER_CHECK_SLEEP = 2,
    eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN = 3,
    eHUAWEI_SCREEN_MSG_TYPE_TIMER_ACT = 4,
};
// The screens' one-second timer: a login pass every 5 s, a sleep check every
// 10 s, a control pass every 15 s, posted to the screen task.
void proc_huawei_screen_timer();
// Counters back to their start values.
void huawei_screen_timer_reset();
