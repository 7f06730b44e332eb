// Countdowns and counters of the manager, advanced by the one-second tick.
//
// A countdown holds whole seconds. Each tick a non-zero countdown is
// decremented and its action runs on the tick on which it goes from 1 to 0.
// Writing 0 cancels it; writing N makes the action run N ticks later.
// All members are touched only by the manager task; the two that other tasks
// read are the store's (state_mgmr_values.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "app/cnt_ctrl_app/store/state_mgmr_values.h"
#include "platform/vos/vos.h"

// Reload values of the self-reloading countdowns.
constexpr uint32_t MGMR_KEEP_ALIVE_PERIOD = 5;
constexpr uint32_t MGMR_RF_TIME_CAL_PERIOD = 5;
constexpr uint32_t MGMR_CHARGE_KEEP_ALIVE_PERIOD = 1;
constexpr uint32_t MGMR_MIC_ALARM_PROC_DELAY = 30;
constexpr uint8_t MGMR_CLASS_OVER_TIME = 60;
constexpr uint32_t MGMR_LOGO_SYNC_ASK_PERIOD = 60;

struct tMgmrTimers {
    // A fresh manager starts the store's countdowns afresh.
    tMgmrTimers()
    {
        gMicOpenDelayTime = 0;
        gClassOverTime = MGMR_CLASS_OVER_TIME;
    }

    // Audio routing re-applied after power-on.
    std::atomic<uint32_t>& gMicOpenDelayTime = sys_state_mic_open_delay_timer();
    // Projector video output and HDMI hot-plug lines re-enabled.
    uint32_t VideoChSwitchTimer = 0;
    // Screen stop after a scroll.
    uint32_t ScrnTimer = 0;
    // External power off.
    uint32_t ExtPwrOffTimer = 0;
    // Electric lock close.
    uint32_t ExtLockPwrTimer = 0;

    // First projector.
    uint32_t PrjCloseTimer = 0;
    uint32_t PrjPwrOnTimer = 0;
    uint32_t PrjOpenTimer = 0;
    uint32_t PrjLampTimer = 0;
    uint32_t PrjClosingTimer = 0;

    // HDBaseT projector and its screen.
    uint32_t HdbtPrjCloseTimer = 0;
    uint32_t HdbtPrjOpenTimer = 0;
    uint32_t HdbtPrjLampTimer = 0;
    uint32_t HdbtPrjClosingTimer = 0;
    uint32_t gHdbtScrnTimer = 0;

    // Recorder command repeats and deadlines.
    uint32_t RecordCloseTimer = 0;
    uint32_t RecordOpenTimer = 0;
    uint32_t RecordOpenActDeadlineTimer = 0;
    uint32_t RecordCloseActDeadlineTimer = 0;

    // Local card authentication after the server's time-out.
    uint32_t IcDataAuthTimer = 0;
    // Wake-on-LAN to the linked PC.
    uint32_t LinkPcWolTimer = 0;
    // Recorder power-on request after power-on.
    uint32_t RecPwrOnTimer = 0;
    // Give up waiting for the PC.
    uint32_t gPcLedFlashTimer = 0;
    // The next logo-sync question to the server, at most once a minute.
    uint32_t LogoSyncAskTimer = 0;

    // All-in-one PC power button release and checks.
    uint32_t AllInPcPwrTimer = 0;
    uint32_t AllInPcPwrOnChkTimer = 0;
    uint32_t AllInPcPwrOffChkTimer = 0;

    // Self-reloading periods.
    uint32_t gKeepAliveTimeNum = MGMR_KEEP_ALIVE_PERIOD;
    uint32_t KEEP_RF_TIME_CAL_NUM = MGMR_RF_TIME_CAL_PERIOD;
    uint32_t KEEP_ALIVE_CHARGE_TIMEOUT_NUM = MGMR_CHARGE_KEEP_ALIVE_PERIOD;

    // Microphone-missing alarm: delay before the check, then alarm sound.
    uint32_t gCntMicAlarmProcDelayTime = MGMR_MIC_ALARM_PROC_DELAY;
    uint32_t gCntMicAlarmCnt = 0;

    // Class-over power-off.
    std::atomic<uint8_t>& gClassOverTime = sys_state_class_over_timer();

    // Counts up; reset by ResetAudSwitchTimeCnt, also from the broadcast
    // receiver's thread.
    std::atomic<uint32_t> gAudBrdSwitchTimerCnt{0};

    // Environment reports: counts of keep-alives and time calibrations.
    uint32_t envSensorTimes = 0;
    uint32_t envCnt = 0;

    // Last screen state reported.
    uint8_t screenStateTemp = 0;
    // Fan state last driven.
    eOsBool isFanOpenFlag = eOS_FALSE;

    // QR code still to be requested from the server (set at start; cleared
    // when the server sends one).
    uint8_t ReqQrcodeFlag = 1;
};

// One step of the countdown convention: decrements a non-zero countdown and
// returns true on the tick on which it reaches 0.
template <typename T>
inline bool mgmr_countdown(T& counter)
{
    if (counter == 0) return false;
    --counter;
    return counter == 0;
}
