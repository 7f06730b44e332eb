#include "app/cnt_ctrl_app/core/pc_ctrl.h"

#include <cstdio>
#include <ctime>

#include "platform/sys/sys.h"

void printCurTime()
{
    const time_t now = static_cast<time_t>(sys_clock().wall_s());
    struct tm tmv;
    localtime_r(&now, &tmv);
    printf("%04d-%02d-%02d %02d:%02d:%02d\n", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min,
           tmv.tm_sec);
}

int32_t PcPowerTimerProc(void* arg)
{
    (void)arg;
    return 0;
}

eOsBool all_in_pc_act_timer_proc()
{
    return eOS_FALSE;
}

void link_pc_wol_update_delay_time() {}

void pc_led_flash_time_proc() {}

void proc_ext_linkage_pc_status(uint8_t status)
{
    (void)status;
}
