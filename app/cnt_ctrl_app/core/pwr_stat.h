// Power statistics and the offline schedule.
#pragma once

#include <cstdint>

// Length of a statistics period, seconds.
constexpr uint32_t PWR_ST_PERIOD_S = 300;

// An energy-pulse report of the GPIO task (types 47 and 48): count pulses
// added to the projector's (47) or the box's entry (48; on a qm74 box with
// the lamp on, to the projector's too).
void proc_cnt_pwr_st_report(uint16_t type, uint32_t count);
// A number 0..9 fixed for the device (from its id): spreads the reports of
// the rooms over ten seconds.
uint8_t cnt_get_random_number();

// One-second work: the offline schedule while the server is unreachable, and
// the statistics periods and their reports.
void offline_ctrl_proc_timer();
void dev_pwr_st_report_proc_timer();
