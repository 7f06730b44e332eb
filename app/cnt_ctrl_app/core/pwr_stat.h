// Power statistics and their reports.
#pragma once

#include <cstdint>

// A current-sense report of the GPIO task (types 47 and 48, 4-byte value).
// Not built yet: does nothing.
void proc_cnt_pwr_st_report(uint16_t type, uint32_t count);
// A number 0..9 fixed for the device (from its id): spreads the reports of
// the rooms over ten seconds.
uint8_t cnt_get_random_number();

// One-second work of the offline schedule and the power reports. Not built
// yet: do nothing.
void offline_ctrl_proc_timer();
void dev_pwr_st_report_proc_timer();
