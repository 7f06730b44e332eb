// Panel serial link: module start, the receive task and the supervision of
// the 19200/115200 protocols.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "app/cnt_ctrl_app/devices/charge_stub_link.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/panel_link_state.h"
#include "app/cnt_ctrl_app/devices/panel_rx.h"
#include "app/cnt_ctrl_app/devices/panel_send.h"
#include "app/cnt_ctrl_app/devices/panel_upgrade_msg.h"
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/store/report_types.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "lib/frame_codec/frame_codec.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

extern std::atomic<eOsBool> isVx63PanelFlag;
extern std::atomic<eOsBool> LegacyPanel;
extern std::atomic<ePanelType> PanelType;
extern std::atomic<uint8_t> IsPanelTypeStm32SwitchCnt;

namespace {

// Pause between attempts to reopen a missing port.
constexpr uint32_t kReopenRetryMs = 20;
// Shortest pause after a read that failed or found the port hung up.
constexpr uint32_t kHangUpMinWaitMs = 20;
// The type query: N = 1, command 0x00.
const uint8_t kTypeQuery[] = {0x01, 0x00};

// Receive state, owned by the receive task (tests drive it the same way, from
// one thread).
struct RcvState {
    uint8_t payload[PANEL_PAYLOAD_MAX + 1];
    tFrameDecoder dec;
    bool decInit = false;
    uint64_t lastSecond = 0;
    uint8_t queryCount = 0;
    bool configured = false;
    eOsBool IpStaTemp = eOS_FALSE;
    bool reopenFailing = false;
};
RcvState rs;

tFrameDecoder* decoder()
{
    if (!rs.decInit) {
        FrameDecoderInit(&rs.dec, rs.payload, sizeof rs.payload, FRAME_ESC_PANEL, FRAME_OVF_RESTART);
        rs.decInit = true;
    }
    return &rs.dec;
}

// A valid type report arrived.
void on_type_report()
{
    if (LegacyPanel.load() == eOS_TRUE) {
        CntCtrlSendCmdToCtrlPanel(kTypeQuery, sizeof kTypeQuery);
        LegacyPanel.store(eOS_FALSE);
        Update_Panel_Speed();  // the query drains at 19200 first
        rs.configured = false;
        return;
    }
    rs.queryCount = 0;
    if (!rs.configured) {
        DevPanelConfigSetting();
        SendMsgToPanelUpgrade(ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION, nullptr, 0);
        rs.configured = true;
    }
}

void link_timeout()
{
    LegacyPanel.store(eOS_TRUE);
    PanelType.store(PANEL_TYPE_WITHOUT_LCD);
    SetCntSupportIpTalk(eOS_FALSE);
    isVx63PanelFlag.store(eOS_FALSE);
    rs.queryCount = 0;
    if (PanelLinkPortFd() >= 0) {
        PrintErrorLine("serial port is timeout, close panel uart first!\n");
        PanelLinkClosePort();
    }
}

uint64_t steady_ms()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A read that gave nothing before the read timing ran out (a hung-up port, a
// read error) would be retried at once: the rest of the read timing is waited
// first, so the loop runs as it does on a silent port.
void wait_after_empty_read(uint64_t readStartMs)
{
    uint64_t spent = steady_ms() - readStartMs;
    uint64_t timing = (uint64_t)PANEL_READ_TIMEOUT_DS * 100;
    if (spent >= timing) return;  // a true time-out
    uint64_t rest = timing - spent;
    VosSleep((uint32_t)(rest > kHangUpMinWaitMs ? rest : kHangUpMinWaitMs));
}

}  // namespace

void PanelLinkFeed(const uint8_t* data, int len)
{
    tFrameDecoder* d = decoder();
    for (int i = 0; i < len; i++) {
        if (!FrameDecoderPut(d, data[i])) continue;
        eOsBool valid = process_msg(d->buf, d->len);
        FrameDecoderReset(d);
        if (valid == eOS_TRUE) on_type_report();
    }
}

void PanelLinkSecondTick()
{
    if (LegacyPanel.load() == eOS_TRUE) return;
    if (rs.queryCount >= PANEL_QUERY_LIMIT) {
        link_timeout();
    } else {
        if (IsPanelTypeStm32SwitchCnt.load() != 0) {
            IsPanelTypeStm32SwitchCnt.store(0);
            SetCntSupportIpTalk(eOS_FALSE);
            isVx63PanelFlag.store(eOS_FALSE);
        }
        CntCtrlSendCmdToCtrlPanel(kTypeQuery, sizeof kTypeQuery);
        rs.queryCount++;
    }
    eOsBool ip = IsCntSupportIpTalk();
    if (ip != rs.IpStaTemp) {
        rs.IpStaTemp = ip;
        up::PubDeviceStateUpdateToServer(eDEV_ST_REP_TYPE_IP_CALL_ST);
    }
}

// Runs the supervision when the monotonic second has moved on (a step of the
// wall clock neither stops nor floods the keep-alive).
void PanelLinkClockCheck()
{
    uint64_t sec = sys_clock().mono_ms() / 1000;
    if (sec > rs.lastSecond) {
        rs.lastSecond = sec;
        PanelLinkSecondTick();
    }
}

int PanelLinkRcvStep()
{
    int fd = PanelLinkPortFd();
    if (fd < 0) {
        if (PanelLinkOpenPortQuiet(!rs.reopenFailing) != 0) {
            rs.reopenFailing = true;
            VosSleep(kReopenRetryMs);
        } else {
            rs.reopenFailing = false;
        }
        return 0;
    }
    uint8_t buf[PANEL_PAYLOAD_MAX];
    uint64_t start = steady_ms();
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
        PanelLinkFeed(buf, (int)n);
    } else if (!(n < 0 && errno == EINTR)) {
        wait_after_empty_read(start);
    }
    PanelLinkClockCheck();
    return n > 0 ? (int)n : 0;
}

void* CtrlPanelSerialRcvTask(void* argP)
{
    (void)argP;
    for (;;) PanelLinkRcvStep();
    return nullptr;
}

void PanelLinkReset()
{
    PanelLinkStateReset();
    FrameDecoderReset(decoder());
    rs.lastSecond = sys_clock().mono_ms() / 1000;
    rs.queryCount = 0;
    rs.configured = false;
    rs.IpStaTemp = eOS_FALSE;
    rs.reopenFailing = false;
}

int CtrlPanelSerialModuleInit()
{
    // The port locks are statically initialised (serial_locks.cpp).
    for (int led = 0; led <= LED_CLASS_OVER; led++) CntCtrlSetLed(led, 0);
    CntCtrlSetLed(LED_REC_STOP, 1);
    CntCtrlSetLed(LED_REC_PWR_OFF, 1);
    SetDevMsgProcCallBack(process_msg);
    rs.lastSecond = sys_clock().mono_ms() / 1000;
    if (PanelLinkOpenPort() != 0) return -1;  // also sets 19200: the link starts legacy
    CntPrjUartOutSelect(eOS_TRUE);
    CntCtrlInitPrjSerialPara();
    AdjustLocalPrjPara();
    tVosTid tid;
    if (VosNewTask(CtrlPanelSerialRcvTask, nullptr, eOD_PRIO_MEDIUM, 4096, &tid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start CtrlPanelSerialRcvTask fail! \r");
    }
    return 0;
}
