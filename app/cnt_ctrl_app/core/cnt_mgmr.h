// The central control manager: its module state in one object, its task and
// its dispatcher.
#pragma once

#include "app/cnt_ctrl_app/core/mgmr_timers.h"

// All module state of the manager. The program has one (cnt_mgmr()); tests
// reset it to a fresh one with cnt_mgmr_reset().
struct CntMgmr {
    tMgmrTimers timers;
};

CntMgmr& cnt_mgmr();
void cnt_mgmr_reset();
