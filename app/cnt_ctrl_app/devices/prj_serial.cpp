// The projector port: opening, the stored line settings and the stored
// command writer, with the copy to the HDBaseT side.
#include "app/cnt_ctrl_app/devices/prj_serial.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "app/cnt_ctrl_app/devices/prj_serial_internal.h"
#include "app/cnt_ctrl_app/devices/serial_locks.h"
#include "app/cnt_ctrl_app/devices/serial_port.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"
#include "platform/vos/vos.h"

namespace {

std::atomic<int> CtrlPrjSerialFd{-1};
const char* const CtrlPrjSerialDevName = "/dev/ttyS2";

// Raw mode and the read timing of the panel port: at most one second per read.
void set_read_timing(int fd)
{
    Set_SerialRaw(fd);
    struct termios tio;
    if (tcgetattr(fd, &tio) != 0) return;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 10;
    tcsetattr(fd, TCSANOW, &tio);
}

int open_qm73_port()
{
    int fd = OpenDev(board_path("/dev/ttyUSB0").c_str());
    if (fd < 0) fd = OpenDev(board_path("/dev/ttyUSB1").c_str());
    return fd;
}

}  // namespace

int PrjSerialFd()
{
    return CtrlPrjSerialFd.load();
}

void PrjSerialClose()
{
    pthread_mutex_lock(&MutexPrjSerial);
    int fd = CtrlPrjSerialFd.exchange(-1);
    if (fd >= 0) close(fd);
    pthread_mutex_unlock(&MutexPrjSerial);
}

int CntCtrlInitPrjSerialPara()
{
    const bool qmBox = GetCntArchType() == CNT_ARCH_TYPE_QM_XX && IsQm74DevType() != eOS_TRUE;
    const bool qm73 = qmBox && dev_is_qm73_device() != 0;
    if (qmBox && !qm73) return -1;
    pthread_mutex_lock(&MutexPrjSerial);
    int fd = CtrlPrjSerialFd.load();
    if (fd >= 0 && !qm73) {
        pthread_mutex_unlock(&MutexPrjSerial);
        return 0;
    }
    if (fd >= 0) {
        CtrlPrjSerialFd.store(-1);
        close(fd);
    }
    fd = qm73 ? open_qm73_port() : OpenDev(board_path(CtrlPrjSerialDevName).c_str());
    if (fd >= 0) {
        set_read_timing(fd);
        CtrlPrjSerialFd.store(fd);
    }
    pthread_mutex_unlock(&MutexPrjSerial);
    if (fd < 0) {
        PrintErrorLine("open projector serial port failed\n");
        fflush(stdout);
        return -1;
    }
    return 0;
}

void prj_serial_apply_locked(int fd, uint8_t baudIdx, uint8_t parity)
{
    struct termios tio;
    if (fd < 0 || tcgetattr(fd, &tio) != 0) return;
    const ePrjTioResult r = PrjSerialApplyLineSettings(&tio, baudIdx, parity);
    if (r == ePRJ_TIO_BAD_BAUD) {
        PrintErrorLine("baund_rate: %d\n", baudIdx);
        fflush(stdout);
        return;
    }
    tcflush(fd, TCIOFLUSH);
    if (r == ePRJ_TIO_BAD_PARITY) {
        tcsetattr(fd, TCSANOW, &tio);  // the speed alone
        PrintErrorLine("check bit: %d\n", parity);
        fflush(stdout);
        return;
    }
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        PrintErrorLine(" Projector serial Set Parity Error");
        fflush(stdout);
    }
}

void prj_serial_write_locked(int fd, const uint8_t* data, size_t len)
{
    if (fd < 0) return;
    size_t done = 0;
    while (done < len) {
        ssize_t n = write(fd, data + done, len - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    tcdrain(fd);
}

void AdjustLocalPrjPara()
{
    uint8_t baud, parity;
    {
        auto c = sys_cfg_get_prj_cmd();
        baud = c->baund_rate;
        parity = c->check_bit;
    }
    pthread_mutex_lock(&MutexPrjSerial);
    prj_serial_apply_locked(CtrlPrjSerialFd.load(), baud, parity);
    pthread_mutex_unlock(&MutexPrjSerial);
}

const uint8_t* prj_cmd_slot(const projector_cmd& c, int cmd)
{
    switch (cmd) {
    case ePRJ_CMD_OPEN:
        return c.cmd_open;
    case ePRJ_CMD_CLOSE:
        return c.cmd_close;
    case ePRJ_CMD_CHNN1:
        return c.cmd_chnn1;
    case ePRJ_CMD_CHNN2:
        return c.cmd_chnn2;
    case ePRJ_CMD_CHNN3:
        return c.cmd_chnn3;
    case ePRJ_CMD_CHNN4:
        return c.cmd_chnn4;
    default:
        return nullptr;
    }
}

size_t prj_slot_len(const uint8_t* slot)
{
    return slot[0] < REC_CMD_SLOT_64 ? slot[0] : REC_CMD_SLOT_64 - 1;
}

bool hdbt_prj_configured()
{
    auto h = sys_cfg_get_hdbt_cfg();
    return h->projector_type[0] != 0;
}

int CntCtrlSendCmdToPrj(int cmd)
{
    if (CtrlPrjSerialFd.load() < 0) return -1;
    if (cmd < ePRJ_CMD_OPEN || cmd > ePRJ_CMD_CHNN4) return 0;
    const projector_cmd c = *sys_cfg_get_prj_cmd();
    const uint8_t* slot = prj_cmd_slot(c, cmd);
    const size_t len = prj_slot_len(slot);

    pthread_mutex_lock(&MutexPrjSerial);
    const int fd = CtrlPrjSerialFd.load();
    prj_serial_apply_locked(fd, c.baund_rate, c.check_bit);
    prj_serial_write_locked(fd, slot + 1, len);
    pthread_mutex_unlock(&MutexPrjSerial);

    // The same bytes to a projector at the far end of the HDBaseT cable,
    // unless that one has a receiver of its own.
    if (GetCntArchType() != CNT_ARCH_TYPE_NEW_V30_VTX || GetCntHdmiHpdSt() != eOS_TRUE) return 0;
    if (hdbt_prj_configured() && sys_cfg_get_prj2_ctrl_intf_type() == ePRJ2_CTRL_INTF_TYPE_DVT842) return 0;
    if (IsCntSupportVlanCfg() == eOS_TRUE) {
        CntPacketHdbtCmdToV31Stm32(c.baund_rate, c.check_bit, 2, 0, static_cast<uint32_t>(len), slot + 1);
        return 0;
    }
    pthread_mutex_lock(&MutexPrjSerial);
    VosSleep(80);
    CntPrjUartOutSelect(eOS_FALSE);
    VosSleep(10);
    prj_serial_write_locked(CtrlPrjSerialFd.load(), slot + 1, len);
    CntPrjUartOutSelect(eOS_TRUE);
    pthread_mutex_unlock(&MutexPrjSerial);
    VosSleep(10);
    return 0;
}

int CntCtrlInitEleClockSerial(int fd)
{
    struct termios tio;
    if (fd < 0 || tcgetattr(fd, &tio) != 0) {
        PrintErrorLine(" Projector serial Set Parity Error");
        fflush(stdout);
        return -1;
    }
    cfmakeraw(&tio);
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        PrintErrorLine(" Projector serial Set Parity Error");
        fflush(stdout);
        return -1;
    }
    return 0;
}
