// The electric clock's display-time command on the USB-serial port.
#include <fcntl.h>
#include <unistd.h>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/devices/serial_locks.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "platform/sys/sys.h"

namespace {

// usb2SerialCtrlType: the port drives a cabled electric clock.
constexpr int kUsbComEleClock = 3;

const uint8_t kDisplayTimeFrame[16] = {0x79, 0x37, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01,
                                       0x20, 0x00, 0x00, 0x05, 0x01, 0x01, 0x60, 0x79};

int open_port(const char* dev)
{
    return open(board_path(dev).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

void SendEleClockDisplayTimeCmd()
{
    if (sys_cfg_get_usb_com_ctrl_intf_type() != kUsbComEleClock) return;
    MutexLock(&MutexComSerial);
    bool second = false;
    int fd = open_port("/dev/ttyUSB0");
    if (fd < 0) {
        fd = open_port("/dev/ttyUSB1");
        second = true;
    }
    if (fd >= 0) {
        CntCtrlInitEleClockSerial(fd);
        size_t off = 0;
        while (off < sizeof kDisplayTimeFrame) {
            ssize_t n = write(fd, kDisplayTimeFrame + off, sizeof kDisplayTimeFrame - off);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        if (second) VosSleep(50);
        close(fd);
    }
    MutexUnlock(&MutexComSerial);
}
