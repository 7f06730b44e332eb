// The external recorder: power and record commands, the power commands'
// repeats and the deadlines after which the recorder counts as switched.
// Its current state is read from the panel's recorder LEDs.
#include "app/cnt_ctrl_app/core/recorder_ctrl.h"

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/third_dev_com.h"
#include "app/cnt_ctrl_app/store/store_state.h"

namespace {

constexpr uint32_t kRecRepeatTicks = 5;
constexpr uint32_t kRecDeadlineTicks = 15;
constexpr uint8_t kRecOpenRepeats = 4;
constexpr uint8_t kRecCloseRepeats = 3;
constexpr uint8_t kLedOff = 0;
constexpr uint8_t kLedOn = 1;
constexpr uint8_t kLedFlash = 2;

void leds_stopped()
{
    CntCtrlSetLed(LED_REC_START, kLedOff);
    CntCtrlSetLed(LED_REC_STOP, kLedOn);
    CntCtrlSetLed(LED_REC_PAUSE, kLedOff);
}

void rec_power_on()
{
    if (sys_state_get_sys_power() != eOS_TRUE) return;
    if (CntCtrlGetLed(LED_REC_PWR_OFF) == kLedFlash) return;
    // Sends nothing itself: the first power-on command leaves when RecordOpenTimer runs out after
    // 5 ticks, through record_ctrl_open_time_proc. The checks above refuse the request without
    // room power or while a power-off still runs.
    tMgmrTimers& t = cnt_mgmr().timers;
    sys_state_set_record_state(eCNT_CTRL_RECORD_STAT_OPENING);
    t.RecordOpenTimer = kRecRepeatTicks;
    t.RecordOpenActDeadlineTimer = kRecDeadlineTicks;
    // Stopping both close countdowns keeps a leftover close repeat or deadline from firing during
    // the opening.
    t.RecordCloseTimer = 0;
    t.RecordCloseActDeadlineTimer = 0;
    // Each request repeats afresh.
    cnt_mgmr().recOpenCnt = 0;
    CntCtrlSetLed(LED_REC_PWR_ON, kLedFlash);
    CntCtrlSetLed(LED_REC_PWR_OFF, kLedOff);
    leds_stopped();
}

// Unlike power-on, this sends its first command at once and does not ask for room power, so the
// recorder can be switched off after the room. A running power-on, seen by its flashing LED, must
// reach its deadline first.
void rec_power_off()
{
    if (CntCtrlGetLed(LED_REC_PWR_ON) == kLedFlash) return;
    tMgmrTimers& t = cnt_mgmr().timers;
    sys_state_set_record_state(eCNT_CTRL_RECORD_STAT_CLOSING);
    t.RecordCloseTimer = kRecRepeatTicks;
    t.RecordCloseActDeadlineTimer = kRecDeadlineTicks;
    t.RecordOpenTimer = 0;
    t.RecordOpenActDeadlineTimer = 0;
    cnt_mgmr().recCloseCnt = 0;
    CntCtrlSendRecCmdByCom(eHOST_TO_REC_CMD_TYPE_PWR_OFF);
    CntCtrlSetLed(LED_REC_PWR_ON, kLedOff);
    CntCtrlSetLed(LED_REC_PWR_OFF, kLedFlash);
    leds_stopped();
}

}  // namespace

void ProcCntRecActReq(int act)
{
    switch (act) {
    case eHOST_TO_REC_CMD_TYPE_PWR_ON:
        rec_power_on();
        break;
    case eHOST_TO_REC_CMD_TYPE_PWR_OFF:
        rec_power_off();
        break;
    case eHOST_TO_REC_CMD_TYPE_START:
        // Only a steady PWR_ON LED passes. It flashes during opening, so a start that comes too
        // early is dropped, not queued.
        if (CntCtrlGetLed(LED_REC_PWR_ON) != kLedOn) return;
        sys_state_set_record_state(eCNT_CTRL_RECORD_STAT_RECORDING);
        CntCtrlSendRecCmdByCom(eHOST_TO_REC_CMD_TYPE_START);
        CntCtrlSetLed(LED_REC_START, kLedOn);
        CntCtrlSetLed(LED_REC_STOP, kLedOff);
        CntCtrlSetLed(LED_REC_PAUSE, kLedOff);
        break;
    case eHOST_TO_REC_CMD_TYPE_STOP:
        if (CntCtrlGetLed(LED_REC_PWR_ON) != kLedOn) return;
        // Stop leads back to the powered state, so a new start is accepted straight away.
        sys_state_set_record_state(eCNT_CTRL_RECORD_STAT_ON);
        CntCtrlSendRecCmdByCom(eHOST_TO_REC_CMD_TYPE_STOP);
        leds_stopped();
        break;
    case eHOST_TO_REC_CMD_TYPE_PAUSE_ON:
        // A pause leaves the START LED lit and adds the PAUSE LED. Pause on therefore needs START
        // lit and PAUSE dark, pause off needs both lit, and a repeated request does nothing.
        if (CntCtrlGetLed(LED_REC_START) != kLedOn || CntCtrlGetLed(LED_REC_PAUSE) != kLedOff) return;
        sys_state_set_record_state(eCNT_CTRL_RECORD_STAT_PAUSE);
        CntCtrlSendRecCmdByCom(eHOST_TO_REC_CMD_TYPE_PAUSE_ON);
        CntCtrlSetLed(LED_REC_PAUSE, kLedOn);
        break;
    case eHOST_TO_REC_CMD_TYPE_PAUSE_OFF:
        if (CntCtrlGetLed(LED_REC_START) != kLedOn || CntCtrlGetLed(LED_REC_PAUSE) != kLedOn) return;
        sys_state_set_record_state(eCNT_CTRL_RECORD_STAT_RECORDING);
        CntCtrlSendRecCmdByCom(eHOST_TO_REC_CMD_TYPE_PAUSE_OFF);
        CntCtrlSetLed(LED_REC_PAUSE, kLedOff);
        break;
    default:
        break;
    }
}

void record_ctrl_close_time_proc()
{
    uint8_t& n = cnt_mgmr().recCloseCnt;
    // The count rises before the test: calls 1 and 2 resend and rearm, call 3 only clears the
    // count. With the command from rec_power_off that makes three, at ticks 0, 5 and 10.
    if (sys_state_get_record_state() == eCNT_CTRL_RECORD_STAT_CLOSING && ++n < kRecCloseRepeats) {
        CntCtrlSendRecCmdByCom(eHOST_TO_REC_CMD_TYPE_PWR_OFF);
        cnt_mgmr().timers.RecordCloseTimer = kRecRepeatTicks;
        return;
    }
    n = 0;
}

void record_ctrl_open_time_proc()
{
    uint8_t& n = cnt_mgmr().recOpenCnt;
    // The limit allows four commands, but each one also needs the OPENING state, which the
    // deadline ends at tick 15, before a fourth is due at tick 20.
    if (sys_state_get_record_state() == eCNT_CTRL_RECORD_STAT_OPENING && n < kRecOpenRepeats) {
        ++n;
        CntCtrlSendRecCmdByCom(eHOST_TO_REC_CMD_TYPE_PWR_ON);
        cnt_mgmr().timers.RecordOpenTimer = kRecRepeatTicks;
        return;
    }
    n = 0;
}

eOsBool record_ctrl_open_deadline_time_proc()
{
    // No answer from the recorder is awaited. The steady LED set below is what unlocks start and
    // stop in ProcCntRecActReq.
    if (sys_state_get_record_state() != eCNT_CTRL_RECORD_STAT_OPENING) return eOS_FALSE;
    sys_state_set_record_state(eCNT_CTRL_RECORD_STAT_ON);
    CntCtrlSetLed(LED_REC_PWR_ON, kLedOn);
    return eOS_TRUE;
}

eOsBool record_ctrl_close_deadline_time_proc()
{
    if (sys_state_get_record_state() != eCNT_CTRL_RECORD_STAT_CLOSING) return eOS_FALSE;
    sys_state_set_record_state(eCNT_CTRL_RECORD_STAT_OFF);
    // Going from flashing to steady also lifts the block in rec_power_on.
    CntCtrlSetLed(LED_REC_PWR_OFF, kLedOn);
    return eOS_TRUE;
}
