// Accessors of the manager's module state for other modules.
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"

void ResetAudSwitchTimeCnt()
{
    cnt_mgmr().timers.gAudBrdSwitchTimerCnt = 0;
}

uint8_t* GetQrcodeBuf()
{
    return cnt_mgmr().qRcodeBuf;
}

eOsBool GetMicOpenDelayFlag()
{
    return cnt_mgmr().timers.gMicOpenDelayTime != 0 ? eOS_TRUE : eOS_FALSE;
}

uint8_t GetClassOverTipsTime()
{
    return cnt_mgmr().timers.gClassOverTime;
}

void record_set_open_timer(uint32_t v)
{
    cnt_mgmr().timers.RecordOpenTimer = v;
}

void record_set_close_timer(uint32_t v)
{
    cnt_mgmr().timers.RecordCloseTimer = v;
}

void record_set_open_act_deadline_timer(uint32_t v)
{
    cnt_mgmr().timers.RecordOpenActDeadlineTimer = v;
}

void record_set_close_act_deadline_timer(uint32_t v)
{
    cnt_mgmr().timers.RecordCloseActDeadlineTimer = v;
}
