#include "app/cnt_ctrl_app/core/mgmr_watchdog.h"

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "platform/sys/watchdog.h"

int cnt_wdg_open()
{
    CntMgmr& m = cnt_mgmr();
    if (m.wdg_fd >= 0) return 0;
    int fd = sys_wdg_open(MGMR_WDG_TIMEOUT_S);
    if (fd < 0) return -1;
    m.wdg_fd = fd;
    return 0;
}

void cnt_wdg_kick()
{
    sys_wdg_kick(cnt_mgmr().wdg_fd);
}

void cnt_wdg_close()
{
    CntMgmr& m = cnt_mgmr();
    sys_wdg_close(m.wdg_fd);
    m.wdg_fd = -1;
}
