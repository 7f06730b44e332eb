// Accessors of the manager's module state for other modules.
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"

// Writes the manager's own counter, so its next use counts from 0.
void ResetAudSwitchTimeCnt()
{
    cnt_mgmr().timers.gAudBrdSwitchTimerCnt = 0;
}

// Stores v unchecked and leaves the close timer alone.
void record_set_open_timer(uint32_t v)
{
    cnt_mgmr().timers.RecordOpenTimer = v;
}

void record_set_close_timer(uint32_t v)
{
    cnt_mgmr().timers.RecordCloseTimer = v;
}

// Separate from RecordOpenTimer; setting one does not change the other.
void record_set_open_act_deadline_timer(uint32_t v)
{
    cnt_mgmr().timers.RecordOpenActDeadlineTimer = v;
}

void record_set_close_act_deadline_timer(uint32_t v)
{
    cnt_mgmr().timers.RecordCloseActDeadlineTimer = v;
}
