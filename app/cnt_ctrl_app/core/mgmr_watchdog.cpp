#include "app/cnt_ctrl_app/core/mgmr_watchdog.h"

#include <fcntl.h>
#include <linux/watchdog.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "platform/sys/sys.h"

int cnt_wdg_open()
{
    CntMgmr& m = cnt_mgmr();
    if (m.wdg_fd >= 0) return 0;
    int fd = open(board_path("/dev/watchdog").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    int timeout = MGMR_WDG_TIMEOUT_S;
    // A file or FIFO standing in for the device refuses the request: ignored.
    (void)ioctl(fd, WDIOC_SETTIMEOUT, &timeout);
    m.wdg_fd = fd;
    return 0;
}

void cnt_wdg_kick()
{
    int fd = cnt_mgmr().wdg_fd;
    if (fd < 0) return;
    const char zero = 0;
    ssize_t n = write(fd, &zero, 1);
    (void)n;
}

void cnt_wdg_close()
{
    CntMgmr& m = cnt_mgmr();
    if (m.wdg_fd >= 0) close(m.wdg_fd);
    m.wdg_fd = -1;
}
