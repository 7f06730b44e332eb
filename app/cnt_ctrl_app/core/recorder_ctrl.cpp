#include "app/cnt_ctrl_app/core/recorder_ctrl.h"

void ProcCntRecActReq(int act)
{
    (void)act;
}

void record_ctrl_close_time_proc() {}

void record_ctrl_open_time_proc() {}

eOsBool record_ctrl_open_deadline_time_proc()
{
    return eOS_FALSE;
}

eOsBool record_ctrl_close_deadline_time_proc()
{
    return eOS_FALSE;
}
