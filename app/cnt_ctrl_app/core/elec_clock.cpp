// Cable electric clock on the USB-serial port: a status frame, then the
// local time every sixth tick.
#include "app/cnt_ctrl_app/core/elec_clock.h"

#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/devices/serial_locks.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/records/records.h"
#include "platform/sys/sys.h"

namespace {

constexpr uint32_t kClockPeriodReload = 5;
constexpr uint8_t kFrameMark = 0x79;
constexpr uint8_t kClockStateOn = 2;

// The 11-byte status frame; flag 1 tells the clock it is off.
void build_status_frame(uint8_t out[11], uint8_t off)
{
    const uint8_t f[11] = {
        kFrameMark, 0x3D, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, off, static_cast<uint8_t>(0x3D + 0x01 + off), kFrameMark};
    for (int i = 0; i < 11; ++i) out[i] = f[i];
}

// The 16-byte time frame of a local time.
void build_time_frame(uint8_t out[16], const struct tm& t)
{
    const uint8_t fields[7] = {static_cast<uint8_t>(t.tm_sec),       static_cast<uint8_t>(t.tm_min),
                               static_cast<uint8_t>(t.tm_hour),      static_cast<uint8_t>(t.tm_mday),
                               static_cast<uint8_t>(t.tm_mon + 1),   static_cast<uint8_t>(t.tm_wday + 1),
                               static_cast<uint8_t>(t.tm_year % 100)};
    uint8_t sum = 0x36;
    out[0] = kFrameMark;
    out[1] = 0x36;
    for (int i = 2; i < 7; ++i) out[i] = 0x00;
    for (int i = 0; i < 7; ++i) {
        out[7 + i] = fields[i];
        sum = static_cast<uint8_t>(sum + fields[i]);
    }
    out[14] = sum == kFrameMark ? static_cast<uint8_t>(kFrameMark - 1) : sum;
    out[15] = kFrameMark;
}

void write_whole(int fd, const uint8_t* p, size_t len)
{
    size_t done = 0;
    while (done < len) {
        const ssize_t n = write(fd, p + done, len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

int open_clock_port()
{
    int fd = open(board_path("/dev/ttyUSB0").c_str(), O_WRONLY | O_NOCTTY);
    if (fd < 0) fd = open(board_path("/dev/ttyUSB1").c_str(), O_WRONLY | O_NOCTTY);
    return fd;
}

}  // namespace

void proc_elec_clock()
{
    CntMgmr& m = cnt_mgmr();
    if (m.eleClockCalTimerCnt != 0) {
        --m.eleClockCalTimerCnt;
        return;
    }
    m.eleClockCalTimerCnt = kClockPeriodReload;
    if (sys_cfg_get_usb_com_ctrl_intf_type() != eUSB_SERIAL_CTRL_TYPE_CABLE_ELE_CLOCK) return;
    const time_t now = sys_clock().wall_s();
    struct tm local = {};
    if (localtime_r(&now, &local) == nullptr || local.tm_year + 1900 < 2000) return;

    const uint8_t off =
        (sys_cfg_get_ele_clock_cfg_disable_flag() != 0 || sys_cfg_get_ele_clock_state() != kClockStateOn) ? 1 : 0;
    uint8_t status[11];
    build_status_frame(status, off);
    uint8_t timeFrame[16];
    build_time_frame(timeFrame, local);

    pthread_mutex_lock(&MutexComSerial);
    const int fd = open_clock_port();
    if (fd >= 0) {
        if (CntCtrlInitEleClockSerial(fd) == 0) {
            if (off != 0) {
                write_whole(fd, status, sizeof status);
                m.sendCount = 0;
            } else {
                if (m.sendCount == 0) {
                    write_whole(fd, status, sizeof status);
                    m.sendCount = 1;
                }
                write_whole(fd, timeFrame, sizeof timeFrame);
            }
            tcdrain(fd);
        }
        close(fd);
    }
    pthread_mutex_unlock(&MutexComSerial);
}
