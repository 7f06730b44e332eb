// Keyboard LEDs of the console: the LED control requests, or the LED byte of a
// plain file standing in for the console.
#include "platform/sys/console_led.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/sys.h"

namespace {

bool is_plain_file(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int console_led_open()
{
    std::string path = board_path("/dev/console");
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || !is_plain_file(fd)) return fd;
    // The stand-in file is written back, so it needs write access.
    close(fd);
    return open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

int console_led_get(int fd, uint8_t* leds)
{
    if (fd < 0 || leds == nullptr) return -1;
    if (is_plain_file(fd)) {
        uint8_t b = 0;
        ssize_t n = pread(fd, &b, 1, 0);
        if (n < 0) return -1;
        *leds = n == 1 ? b : 0;
        return 0;
    }
    char state = 0;
    if (ioctl(fd, KDGETLED, &state) != 0) return -1;
    *leds = static_cast<uint8_t>(state);
    return 0;
}

int console_led_set(int fd, uint8_t leds)
{
    if (fd < 0) return -1;
    if (is_plain_file(fd)) return pwrite(fd, &leds, 1, 0) == 1 ? 0 : -1;
    return ioctl(fd, KDSETLED, static_cast<unsigned long>(leds)) == 0 ? 0 : -1;
}

void console_led_close(int fd)
{
    if (fd >= 0) close(fd);
}
