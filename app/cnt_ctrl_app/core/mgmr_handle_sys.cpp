// Dispatch of system-state, network and maintenance messages.
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"

bool mgmr_on_watchdog_time(const tSvcMsg* msg)
{
    (void)msg;
    return cnt_mgmr().procs.sys_ctrl_timer_handler();
}

// The other types of this group are not built yet: acts on nothing and
// publishes nothing.
bool mgmr_on_sys_msg(const tSvcMsg* msg)
{
    (void)msg;
    return false;
}
