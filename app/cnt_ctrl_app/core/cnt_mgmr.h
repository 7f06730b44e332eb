// The central control manager: its module state in one object, its task and
// its dispatcher.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/cnt_ctrl_app/core/mgmr_procs.h"
#include "app/cnt_ctrl_app/core/mgmr_timers.h"
#include "app/cnt_ctrl_app/store/rf_cmd.h"
#include "app/cnt_ctrl_app/store/state_disp_port.h"
#include "platform/vos/vos.h"

typedef enum {
    eAUTH_STATUS_REQ = 0,
    eAUTH_STATUS_FAILED = 1,
    eAUTH_STATUS_SUCC = 2,
} eAuthStatus;

typedef enum {
    eUSER_AUTH_TYPE_NONE = 0,
    eUSER_AUTH_TYPE_IC_CARD = 1,
    eUSER_AUTH_TYPE_FINGER_PRNT = 2,
    eUSER_AUTH_TYPE_FACE_USER = 3,
    eUSER_AUTH_TYPE_CAMERA_QRCODE = 4,
} eUserAuthType;

// The user authentication in progress (card, face or QR code).
struct icReadCtrlInfo {
    char icId[31];  // card number text
    eAuthStatus authSt;
    uint32_t timeoutVal;  // seconds
    char userId[31];
    eUserAuthType curAuthType;
    bool faceAuthFlag;
    bool devOffLineModeFlag;
};

// One GPIO input event linkage record.
struct IoEventCtrlInfo {
    uint8_t curEnFlag;
    uint8_t ioEventCntPwrActFlag;
    uint8_t ioEventRfDevActFlag;
    uint32_t curDectTime;  // seconds held, up to the 16-bit detect time
};

constexpr unsigned MGMR_RF_LINK_TIMER_NUM = 32;

// Repeat counters of the projector power procedures.
struct tPrjRepeatCnt {
    uint8_t open;
    uint8_t close;
    uint8_t hdbtOpen;
    uint8_t hdbtClose;
    // Ticks of the broadcast-driven close check.
    uint32_t brdPrjOffConfirmNum;
};

// Automatic HDMI source switch: adopted and newly read signal states, the
// ticks on which they differed, and the lock times.
struct tCntHdmiSt {
    eOsBool curPcHdmiSt;
    eOsBool curLaptopHdmiSt;
    eOsBool curVdpHdmiSt;
    eOsBool newPcHdmiSt;
    eOsBool newLaptopHdmiSt;
    eOsBool newVdpHdmiSt;
    uint8_t pcStCnt;
    uint8_t lpStCnt;
    uint16_t lockTime;  // seconds locked after an EDID change
    uint8_t vdpStCnt;
    eOsBool pcHdmiStChanged;
    eOsBool laptopHdmiStChanged;
    eOsBool vdpHdmiStChanged;
    uint8_t pwrLockTime;  // seconds after power-on
};

// Video routing state of the manager.
struct tVideoRouteSt {
    tCntHdmiSt gCntHdmiSt;
    // The PC's HDMI signal is present.
    eOsBool PcSignalIsActive;
    // Board 5: the laptop comes in on the wireless-display port 0.
    eOsBool useWifiDispPortB;
    // Ticks without signal of the shown source, per signal check.
    uint32_t allInPcHdpCnt;
    uint32_t mainBoardHdpCnt;
};

// HDMI hot-plug debounce, one entry per HDMI input 0..2.
constexpr unsigned MGMR_HDMI_HPD_INPUTS = 3;
struct tHdmiHpdDebounce {
    uint8_t tmpSt[MGMR_HDMI_HPD_INPUTS];   // last level read
    uint8_t stCnt[MGMR_HDMI_HPD_INPUTS];   // equal readings of it
    uint8_t initSt[MGMR_HDMI_HPD_INPUTS];  // level last acted on
    tDispPortSt port[MGMR_HDMI_HPD_INPUTS];
};

// All module state of the manager. The program has one (cnt_mgmr()); tests
// reset it to a fresh one with cnt_mgmr_reset(). Touched by the manager task
// only, unless a member says otherwise.
struct CntMgmr {
    tMgmrTimers timers;
    tPrjRepeatCnt prjCnt = {};
    tVideoRouteSt video = {};
    tHdmiHpdDebounce hdmiHpd = {};

    // Hardware watchdog descriptor; -1 while not open (0 is a valid descriptor).
    int wdg_fd = -1;
    // Power statistics: seconds to the next report (60 until start-up sets
    // it), seconds to the end of the period, and whether a period was closed.
    uint32_t cntReportPwrStCount = 60;
    uint32_t cntOneHourPwrStCount = 300;
    eOsBool startReportPwrSt = eOS_FALSE;
    // RF linkage countdowns, one per RF id.
    uint32_t RfDevOpenLinkTimer[MGMR_RF_LINK_TIMER_NUM] = {};
    uint32_t RfDevCloseLinkTimer[MGMR_RF_LINK_TIMER_NUM] = {};
    // Other tasks read its card number from the store: ic_auth_info_publish()
    // after a change.
    icReadCtrlInfo gIcCardCtrlInfo = {};
    // The inserted card has left the reader.
    eOsBool gICcardLeaveFlag = eOS_FALSE;
    IoEventCtrlInfo gIoHighEventCtrlInfo = {};
    IoEventCtrlInfo gIoLowEventCtrlInfo = {};
    // Panel time calibration: record index and which of the three records.
    uint16_t rfTimeCalIdx = 1;
    uint8_t rfTimeCalCount = 0;
    // Armed PC power-button release (runtime-layer timer id); the release
    // clears it on the timer task.
    std::atomic<tVosTmId> PcPowerTimerId{VOS_INVALID_TMID};
    // The built-in PC was seen on.
    bool allInPcLedState = false;
    // Seconds until the built-in PC's door lock closes again.
    uint32_t allInOnPcDoorLockOpenCount = 0;
    // Linked (network) PC power state (eCntCtrlPcPwrStat).
    uint8_t gPcPwrStat = 0;

    // Class-over alarm due time, seconds on the monotonic clock (also set
    // by the intercom and server tasks).
    std::atomic<uint32_t> g_classOverAlarmExpireTime{0};
    // Cable clock: ticks until its next frames; the status frame went out.
    uint32_t eleClockCalTimerCnt = 5;
    uint8_t sendCount = 0;
    // Recorder power-command repeats sent.
    uint8_t recOpenCnt = 0;
    uint8_t recCloseCnt = 0;

    // The procedures the handlers call (tests replace entries).
    tMgmrProcs procs = mgmr_real_procs();
};

CntMgmr& cnt_mgmr();
void cnt_mgmr_reset();

// ---- Module start, task bodies and dispatch ------------------------------------
// Creates the manager queue and starts the manager task, the two card-reader
// threads and the multi-screen thread. 0, or -1 after a failure text.
int CntCtrlMgmrModuleInit();
void* CntCtrlMgmrTask(void* arg);
void* ICReaderThread(void* arg);
void* PanelIcReaderThread(void* arg);
void* CntMultiScnProcThread(void* arg);
// Callback of the one-second periodic timer: posts the tick.
int32_t watch_dog_time_proc(void* arg);

// ---- Manager accessors ---------------------------------------------------------------
void ResetAudSwitchTimeCnt();
void record_set_open_timer(uint32_t v);
void record_set_close_timer(uint32_t v);
void record_set_open_act_deadline_timer(uint32_t v);
void record_set_close_act_deadline_timer(uint32_t v);
