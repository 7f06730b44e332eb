#include "platform/sys/watchdog.h"

#include <fcntl.h>
#include <linux/watchdog.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/sys/sys.h"

int sys_wdg_open(int timeoutS)
{
    int fd = open(board_path("/dev/watchdog").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // A file or FIFO standing in for the device refuses the request: ignored.
    (void)ioctl(fd, WDIOC_SETTIMEOUT, &timeoutS);
    return fd;
}

void sys_wdg_kick(int fd)
{
    if (fd < 0) return;
    const char zero = 0;
    ssize_t n = write(fd, &zero, 1);
    (void)n;
}

void sys_wdg_close(int fd)
{
    if (fd >= 0) close(fd);
}
