#include "app/cnt_ctrl_app/devices/panel_link.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "app/cnt_ctrl_app/devices/panel_link_state.h"
#include "app/cnt_ctrl_app/devices/serial_locks.h"
#include "app/cnt_ctrl_app/devices/serial_port.h"
#include "lib/frame_codec/frame_codec.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

// Link state: read by every task, written by the receive task and the
// panel-command dispatcher.
std::atomic<int> CtrlPanelSerialFd{-1};
std::atomic<eOsBool> LegacyPanel{eOS_TRUE};
std::atomic<ePanelType> PanelType{PANEL_TYPE_WITHOUT_LCD};
std::atomic<eOsBool> isVx63PanelFlag{eOS_FALSE};
std::atomic<uint8_t> IsPanelTypeStm32SwitchCnt{0};

void CntCtrlSendCmdToCtrlPanel(const uint8_t* p_dat, uint32_t dat_len)
{
    if (p_dat == nullptr || dat_len > PANEL_PAYLOAD_MAX) return;
    uint8_t frame[FrameEncodedMax(PANEL_PAYLOAD_MAX)];
    int n = FrameEncode(p_dat, dat_len, frame, sizeof frame);
    if (n < 0) return;
    pthread_mutex_lock(&MutexCtrlPanel);
    int fd = CtrlPanelSerialFd.load();
    if (fd >= 0) {
        // Write the whole frame; a failing port drops the rest.
        int done = 0;
        while (done < n) {
            ssize_t w = write(fd, frame + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += (int)w;
        }
    }
    pthread_mutex_unlock(&MutexCtrlPanel);
}

ePanelType GetPanelType()
{
    return PanelType.load();
}

eOsBool PanelIsLcdPanelType()
{
    return PanelType.load() == PANEL_TYPE_WITH_LCD ? eOS_TRUE : eOS_FALSE;
}

eOsBool PanelIsVx63()
{
    return isVx63PanelFlag.load();
}

eOsBool PanelRfIsOnline()
{
    return LegacyPanel.load() == eOS_TRUE ? eOS_FALSE : eOS_TRUE;
}

eOsBool PanelIsLegacy()
{
    return LegacyPanel.load();
}

void SetPanelType(ePanelType type)
{
    if (type == PANEL_TYPE_WITHOUT_LCD || type == PANEL_TYPE_WITH_LCD || type == PANEL_TYPE_REACH)
        PanelType.store(type);
}

void SetPanelVx63Flag(eOsBool on)
{
    isVx63PanelFlag.store(on ? eOS_TRUE : eOS_FALSE);
}

void IncPanelTypeStm32SwitchCnt()
{
    uint8_t v = IsPanelTypeStm32SwitchCnt.load();
    // Saturates: only "non-zero" matters.
    while (v != 0xFF && !IsPanelTypeStm32SwitchCnt.compare_exchange_weak(v, (uint8_t)(v + 1))) {
    }
}

uint8_t GetPanelTypeStm32SwitchCnt()
{
    return IsPanelTypeStm32SwitchCnt.load();
}

void PanelLinkSetLegacy(eOsBool legacy)
{
    LegacyPanel.store(legacy ? eOS_TRUE : eOS_FALSE);
}

// Sets the speed of the current mode; the caller holds MutexCtrlPanel.
static void set_mode_speed(int fd)
{
    if (LegacyPanel.load() == eOS_TRUE) {
        printf("Set baud to 19200\n");
        Set_speed(fd, 19200);
    } else {
        printf("Set baud to 115200\n");
        Set_speed(fd, 115200);
    }
}

void Update_Panel_Speed()
{
    pthread_mutex_lock(&MutexCtrlPanel);
    int fd = CtrlPanelSerialFd.load();
    if (fd >= 0) {
        tcdrain(fd);
        // Only input is discarded: the drained output (the type query) must
        // reach the panel even where the port hands it on lazily.
        bool legacy = LegacyPanel.load() == eOS_TRUE;
        printf(legacy ? "Set baud to 19200\n" : "Set baud to 115200\n");
        struct termios t;
        if (tcgetattr(fd, &t) == 0) {
            tcflush(fd, TCIFLUSH);
            cfsetispeed(&t, legacy ? B19200 : B115200);
            cfsetospeed(&t, legacy ? B19200 : B115200);
            if (tcsetattr(fd, TCSANOW, &t) != 0) perror("tcsetattr fd1");
        }
    }
    pthread_mutex_unlock(&MutexCtrlPanel);
}

// Opens and sets up the port; the caller holds MutexCtrlPanel. 0, or -1 with
// the port left closed.
static int open_port_locked(bool report)
{
    std::string dev = board_path("/dev/ttyS1");
    int fd = OpenDev(dev.c_str());
    if (fd < 0) {
        if (report) {
            PrintErrorLine("Open seril port for control panel Error\n");
        }
        return -1;
    }
    if (Set_Parity(fd, 8, 1, 'N') != 0) {
        if (report) {
            PrintErrorLine("Set Parity Error\n");
        }
        close(fd);
        return -1;
    }
    Set_SerialRaw(fd);
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = PANEL_READ_TIMEOUT_DS;
        tcsetattr(fd, TCSANOW, &t);
    }
    set_mode_speed(fd);
    CtrlPanelSerialFd.store(fd);
    return 0;
}

int PanelLinkOpenPortQuiet(bool report)
{
    pthread_mutex_lock(&MutexCtrlPanel);
    int old = CtrlPanelSerialFd.exchange(-1);
    if (old >= 0) close(old);
    int ret = open_port_locked(report);
    pthread_mutex_unlock(&MutexCtrlPanel);
    return ret;
}

int PanelLinkOpenPort()
{
    return PanelLinkOpenPortQuiet(true);
}

void PanelLinkClosePort()
{
    pthread_mutex_lock(&MutexCtrlPanel);
    int fd = CtrlPanelSerialFd.exchange(-1);
    if (fd >= 0) close(fd);
    pthread_mutex_unlock(&MutexCtrlPanel);
}

int PanelLinkPortFd()
{
    return CtrlPanelSerialFd.load();
}

void PanelLinkStateReset()
{
    PanelLinkClosePort();
    LegacyPanel.store(eOS_TRUE);
    PanelType.store(PANEL_TYPE_WITHOUT_LCD);
    isVx63PanelFlag.store(eOS_FALSE);
    SetCntSupportIpTalk(eOS_FALSE);
    IsPanelTypeStm32SwitchCnt.store(0);
}
