// The USB-serial port and its receive task.
#include "app/cnt_ctrl_app/devices/usb_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/env_sensor_poll.h"
#include "app/cnt_ctrl_app/devices/serial_locks.h"
#include "app/cnt_ctrl_app/devices/serial_port.h"
#include "app/cnt_ctrl_app/devices/transparent_trans.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/env_para_rep.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/records/records.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"
#include "platform/vos/vos.h"

namespace {

// -1 closed; written under MutexComSerial.
std::atomic<int> CtrlUsbComFd{-1};
constexpr int kReadWaitMs = 1000;

int open_usb_port(const char* dev)
{
    // Failure at any step gives -1 with no descriptor left open, so the caller can simply try the
    // next device.
    int fd = OpenDev(board_path(dev).c_str());
    if (fd < 0) return -1;
    struct termios tio;
    if (Set_SerialRaw(fd) != 0 || tcgetattr(fd, &tio) != 0) {
        close(fd);
        return -1;
    }
    // With VMIN 0 and VTIME 10 (tenths of a second) a read returns after at most one second even
    // if nothing arrives.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 10;
    tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

void close_locked()
{
    // The exchange takes the descriptor and marks the port closed in one step, so a second call
    // finds -1 and does not close the number again.
    const int fd = CtrlUsbComFd.exchange(-1);
    if (fd >= 0) close(fd);
}

// Writes every byte and waits until they are sent; the caller holds the lock.
void write_drained_locked(int fd, const uint8_t* p, uint32_t len)
{
    uint32_t done = 0;
    while (done < len) {
        const ssize_t n = write(fd, p + done, len - done);
        // An interrupted write is repeated from the same place, and a short one continues behind
        // the bytes already taken; any other failure ends the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    // Waits for the line to send what was queued. AdjustComPortPara flushes both directions, so
    // bytes still waiting would be lost when the next command sets the line.
    tcdrain(fd);
}

void real_sleep(uint32_t ms)
{
    VosSleep(ms);
}

void* CtrlUsbToSerialRcvTask(void*)
{
    sys_state_set_third_party_env_para_rep_info(tThirdPartyEnvParaDevRepInfo{});
    const tUsbSerialRcvIo io = {real_sleep};
    for (;;) CtrlUsbToSerialRcvStep(io);
    return nullptr;
}

}  // namespace

// Takes no lock itself: AdjustComPortPara and UsbComOpen call it with MutexComSerial held, and a
// new caller must do the same. An open port gives 0 at once, otherwise ttyUSB0 is tried before
// ttyUSB1.
int CntCtrlInitUsbComPort()
{
    if (GetCntArchType() == CNT_ARCH_TYPE_QM_XX && IsQm74DevType() != eOS_TRUE) return -1;
    if (CtrlUsbComFd.load() >= 0) return 0;
    int fd = open_usb_port("/dev/ttyUSB0");
    if (fd < 0) fd = open_usb_port("/dev/ttyUSB1");
    if (fd < 0) return -1;
    CtrlUsbComFd.store(fd);
    return 0;
}

int AdjustComPortPara(uint8_t baudRate, uint8_t evenOddBit, uint8_t stopBit, uint8_t dataBit)
{
    MutexLock(&MutexComSerial);
    if (CntCtrlInitUsbComPort() != 0) {
        MutexUnlock(&MutexComSerial);
        return -1;
    }
    const int fd = CtrlUsbComFd.load();
    struct termios tio;
    int ret = -1;
    // A failed tcgetattr counts as a bad format, so it ends in the branch that closes the port,
    // and a later call opens it afresh.
    const eUsbTioResult r = tcgetattr(fd, &tio) == 0
                                ? UsbComApplyLineSettings(&tio, baudRate, evenOddBit, stopBit, dataBit)
                                : eUSB_TIO_BAD_FORMAT;
    switch (r) {
    case eUSB_TIO_BAD_BAUD:
        // Nothing is applied and the port stays open with its former settings, but the caller
        // still gets -1.
        PrintErrorLine("baund_rate: %d\n", baudRate);
        break;
    case eUSB_TIO_BAD_PARITY:
        tcflush(fd, TCIOFLUSH);
        tcsetattr(fd, TCSANOW, &tio);  // the speed alone
        PrintErrorLine("check bit: %d\n", evenOddBit);
        break;
    case eUSB_TIO_OK:
        // Old input and unsent output are dropped first, so bytes from the former settings do not
        // mix with the new exchange.
        tcflush(fd, TCIOFLUSH);
        if (tcsetattr(fd, TCSANOW, &tio) == 0) {
            ret = 0;
            break;
        }
        [[fallthrough]];
    case eUSB_TIO_BAD_FORMAT:
        PrintErrorLine(" Com Port serial Set Parity Error\n");
        close_locked();
        break;
    }
    MutexUnlock(&MutexComSerial);
    return ret;
}

void CntCtrlSendInfoToUsbComPort(const uint8_t* p_dat, uint32_t dat_len)
{
    UsbComSendDrained(p_dat, dat_len, 0);
}

int UsbComSendDrained(const uint8_t* p_dat, uint32_t dat_len, uint32_t holdMs)
{
    // A null pointer is accepted with length 0; the call then only drains the line and holds it.
    if (p_dat == nullptr && dat_len != 0) return -1;
    MutexLock(&MutexComSerial);
    const int fd = CtrlUsbComFd.load();
    if (fd >= 0) {
        write_drained_locked(fd, p_dat, dat_len);
        // Sleeps with the lock held, so no other task can write or change the line settings until
        // the hold time is over.
        if (holdMs != 0) VosSleep(holdMs);
    }
    MutexUnlock(&MutexComSerial);
    return fd >= 0 ? 0 : -1;
}

bool UsbComIsOpen()
{
    return CtrlUsbComFd.load() >= 0;
}

void UsbComClose()
{
    MutexLock(&MutexComSerial);
    close_locked();
    MutexUnlock(&MutexComSerial);
}

int UsbComOpen()
{
    MutexLock(&MutexComSerial);
    const int r = CntCtrlInitUsbComPort();
    MutexUnlock(&MutexComSerial);
    return r;
}

int UsbComRead(uint8_t* buf, size_t size)
{
    // A descriptor of our own: another task may close the port meanwhile.
    MutexLock(&MutexComSerial);
    const int port = CtrlUsbComFd.load();
    // The duplicate refers to the same open port, so it stays valid if UsbComClose runs during the
    // wait. Polling happens outside the lock, otherwise each idle read would block writers for up
    // to a second.
    const int fd = port >= 0 ? dup(port) : -1;
    MutexUnlock(&MutexComSerial);
    if (fd < 0) return -1;
    struct pollfd p = {fd, POLLIN, 0};
    int ret;
    const int ready = poll(&p, 1, kReadWaitMs);
    // A timeout or a signal is no error: 0 tells the caller that no bytes came, while -1 makes it
    // close the port.
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        ret = 0;
    } else if (ready < 0 || (p.revents & POLLIN) == 0) {
        ret = -1;  // an error or a hang-up
    } else {
        const ssize_t n = read(fd, buf, size);
        // Reading nothing although poll reported input means the far end is gone, hence -1; EAGAIN
        // and EINTR count as no data.
        ret = n > 0 ? static_cast<int>(n) : (n < 0 && (errno == EAGAIN || errno == EINTR) ? 0 : -1);
    }
    close(fd);
    return ret;
}

void CtrlUsbToSerialRcvStep(const tUsbSerialRcvIo& io)
{
    // The modes are tested in order: port use and system readiness, then transparent transmission,
    // then sensor polling. Each branch that does not poll clears the stored environment report, so
    // old readings do not stay on show.
    if (sys_cfg_get_usb_com_ctrl_intf_type() != eUSB_SERIAL_CTRL_TYPE_RS485_ENV_PARA ||
        sys_state_get_sys_ready_state() == 0) {
        sys_state_set_third_party_env_para_rep_info(tThirdPartyEnvParaDevRepInfo{});
        io.sleepMs(1000);
        return;
    }
    // Transparent transmission goes before the sensors, as both use the same line. There is no
    // sleep here because the step waits by itself, in the read or after trying to open the port.
    if (get_transparent_transmission_enable() != 0) {
        sys_state_set_third_party_env_para_rep_info(tThirdPartyEnvParaDevRepInfo{});
        TransparentTransmissionRcvStep(io);
        return;
    }
    if (cnt_get_envpara_cfg_table()->enableEnvpara == 0) {
        sys_state_set_third_party_env_para_rep_info(tThirdPartyEnvParaDevRepInfo{});
        env_para_cycle_restart();
        io.sleepMs(1000);
        return;
    }
    EnvParaPollCycle(io);
    // With the pause below this makes 61 seconds between polling cycles; a changed mode is noticed
    // only at the next step, after both.
    io.sleepMs(60000);
    io.sleepMs(1000);
}

int CtrlUsbToSerialModuleInit()
{
    tVosTid tid = 0;
    if (VosNewTask(CtrlUsbToSerialRcvTask, nullptr, eOD_PRIO_MEDIUM, 4096, &tid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start CtrlUsbToSerialRcvTask fail! \r");
    }
    return 0;
}
