// RF linkage with the room power, the projector and the I/O input, the smart
// class's LCD screens and the panel's time calibration.
#include "app/cnt_ctrl_app/core/rf_linkage.h"

#include <cstdio>
#include <ctime>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/power_seq.h"
#include "app/cnt_ctrl_app/core/rf_actions.h"
#include "app/cnt_ctrl_app/devices/panel_tx_rf.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_rf_link.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

constexpr int CNT_PWR_ACT_PWR_ON = 1;
constexpr int CNT_PWR_ACT_PWR_OFF = 2;

// Counts a linkage delay down; true on the tick it reaches zero.
bool countdown(uint32_t& t)
{
    // Zero means idle and stays zero, so a delay reports its end once: 3 gives false, false, true,
    // then false again.
    if (t == 0) return false;
    return --t == 0;
}

// The links of one direction of the power linkage.
struct PwrLink {
    // A bit in link selects the device, the same bit in act chooses on (1) or off (0), and delay
    // holds the ticks to wait, with 0 for at once.
    uint32_t link;
    uint32_t act;
    uint8_t delay[CNT_RF_DEV_MAX];
};

PwrLink open_link()
{
    PwrLink l{sys_cfg_get_rf_32_channel_dev_open_link_cfg(), sys_cfg_get_rf_32_channel_dev_open_link_act_cfg(), {}};
    auto g = sys_cfg_get_rf_32_channel_dev_open_link_time();
    for (unsigned i = 0; i < CNT_RF_DEV_MAX; ++i) l.delay[i] = g.get()[i];
    return l;
}

PwrLink close_link()
{
    PwrLink l{sys_cfg_get_rf_32_channel_dev_close_link_cfg(), sys_cfg_get_rf_32_channel_dev_close_link_act_cfg(), {}};
    auto g = sys_cfg_get_rf_32_channel_dev_close_link_time();
    for (unsigned i = 0; i < CNT_RF_DEV_MAX; ++i) l.delay[i] = g.get()[i];
    return l;
}

// The settings of one I/O-input detector.
struct IoDetector {
    bool high;
    int enable;
    int detectTime;
    // A reference, because the count and the flags must last from tick to tick, while the settings
    // are read anew for each call.
    IoEventCtrlInfo& rec;
};

void io_event_timer(const IoDetector& d)
{
    IoEventCtrlInfo& r = d.rec;
    const uint8_t en = static_cast<uint8_t>(d.enable);
    // Switching the detector on or off starts a fresh record and skips this tick, so time counted
    // under the old setting is not used.
    if (en != r.curEnFlag) {
        r = IoEventCtrlInfo{};
        r.curEnFlag = en;
        return;
    }
    if (en == 0) return;
    const bool level = sys_state_get_ext_lock_state() == eOS_TRUE;
    // The level has to hold without a break. One tick at the other level clears the count and both
    // flags, which also arms the actions for the next event.
    if (level != d.high) {
        r.ioEventCntPwrActFlag = 0;
        r.ioEventRfDevActFlag = 0;
        r.curDectTime = 0;
        return;
    }
    const uint32_t limit = static_cast<uint32_t>(d.detectTime < 0 ? 0 : d.detectTime);
    // With a limit of 3, ticks 1 to 3 return and tick 4 goes on; with 0 or a negative setting the
    // first tick does. Setting the count back to the limit stops it from growing while later ticks
    // still pass.
    if (++r.curDectTime <= limit) return;
    r.curDectTime = limit;
    // A refused power-on leaves the flag at 0 and is tried again each tick while the level holds.
    // The RF actions below do not wait for it and run once per event.
    if (r.ioEventCntPwrActFlag == 0 && ProcIoEventCntPwrAct(d.high) == 0) r.ioEventCntPwrActFlag = 1;
    if (r.ioEventRfDevActFlag == 0) {
        ProcIoEventRfDevAct(d.high);
        r.ioEventRfDevActFlag = 1;
    }
}

void put_time(uint8_t* p, time_t t)
{
    struct tm tmv = {};
    localtime_r(&t, &tmv);
    const int year = tmv.tm_year + 1900;
    p[0] = static_cast<uint8_t>(year >> 8);
    p[1] = static_cast<uint8_t>(year);
    // The month goes out as 0 to 11 and the weekday below as 0 to 6 from Sunday, just as struct tm
    // holds them. The year is sent high byte first: 2024 is 0x07 0xE8.
    p[2] = static_cast<uint8_t>(tmv.tm_mon);
    p[3] = static_cast<uint8_t>(tmv.tm_mday);
    p[4] = static_cast<uint8_t>(tmv.tm_hour);
    p[5] = static_cast<uint8_t>(tmv.tm_min);
    p[6] = static_cast<uint8_t>(tmv.tm_sec);
    p[7] = static_cast<uint8_t>(tmv.tm_wday);
}

}  // namespace

// ---- Power linkage ------------------------------------------------------------------
void proc_rf_dev_linkage(int on)
{
    CntMgmr& m = cnt_mgmr();
    // Cancels close delays left from an earlier power-off, so that they cannot act on devices
    // after the room is on again.
    for (uint32_t& t : m.RfDevCloseLinkTimer) t = 0;
    const PwrLink l = on != 0 ? open_link() : close_link();
    uint32_t* timers = on != 0 ? m.RfDevOpenLinkTimer : m.RfDevCloseLinkTimer;
    RfActTable table;
    for (uint8_t id = 0; id < CNT_RF_DEV_MAX; ++id) {
        if (RfIdIsLcd(id) || !RfBit(l.link, id)) continue;
        // A delay of 0 leaves the timer idle and acts here; any other value is left to
        // proc_rf_dev_linkage_timer, which asks RfDevMayAct again when the delay ends.
        timers[id] = l.delay[id];
        if (l.delay[id] == 0 && RfDevMayAct(id)) table.apply(id, RfBit(l.act, id));
    }
    table.send("proc_rf_dev_linkage");
}

void proc_rf_dev_linkage_timer()
{
    CntMgmr& m = cnt_mgmr();
    RfActTable table;
    bool dueOpen[CNT_RF_DEV_MAX] = {};
    bool dueClose[CNT_RF_DEV_MAX] = {};
    bool any = false;
    // Every delay is counted down before any action runs, and the settings are read only if one
    // has ended.
    for (uint8_t id = 0; id < CNT_RF_DEV_MAX; ++id) {
        if (RfIdIsLcd(id)) continue;
        dueOpen[id] = countdown(m.RfDevOpenLinkTimer[id]);
        dueClose[id] = countdown(m.RfDevCloseLinkTimer[id]);
        any = any || dueOpen[id] || dueClose[id];
    }
    if (!any) return;
    const uint32_t openAct = sys_cfg_get_rf_32_channel_dev_open_link_act_cfg();
    const uint32_t closeAct = sys_cfg_get_rf_32_channel_dev_close_link_act_cfg();
    for (uint8_t id = 0; id < CNT_RF_DEV_MAX; ++id) {
        if (dueOpen[id] && RfDevMayAct(id)) table.apply(id, RfBit(openAct, id));
    }
    // Close actions come after open ones, so if both delays of a device end on the same tick, the
    // close action is the one that stays in the table.
    for (uint8_t id = 0; id < CNT_RF_DEV_MAX; ++id) {
        if (dueClose[id] && RfDevMayAct(id)) table.apply(id, RfBit(closeAct, id));
    }
    table.send("proc_rf_dev_linkage_timer");
}

// ---- Smart-class LCD screens and projector ------------------------------------------
void proc_rw315_lcd_pwr_ctrl(bool on)
{
    if (sys_cfg_get_class_type() != eCLASS_TYPE_SMART_CLASS) return;
    RfActTable table;
    for (uint8_t id = RF_FIRST_DEV_ID; id < CNT_RF_DEV_MAX; ++id) {
        if (!RfIdIsLcd(id)) continue;
        // Keeps the whole high half of the entry and sets the low half to 9 for on or 8 for off:
        // 0xC8 becomes 0xC9 and back.
        table.set(id, static_cast<uint8_t>((table.get(id) & 0xF0) | 8 | (on ? 1 : 0)));
    }
    table.send("proc_rw315_lcd_pwr_ctrl");
}

void proc_rf_dev_prj_link(bool prjClosed)
{
    const uint32_t link = sys_cfg_get_rf_32_channel_dev_prj_link_cfg();
    if (sys_state_get_sys_power() != eOS_TRUE || link == 0) return;
    const CntMgmr& m = cnt_mgmr();
    RfActTable table;
    for (uint8_t id = RF_FIRST_DEV_ID; id < CNT_RF_DEV_MAX; ++id) {
        if (!RfBit(link, id) || RfIdIsLcd(id) || !RfDevMayAct(id)) continue;
        // A running linkage delay in the matching direction goes first: the device is left alone
        // here and switched when that delay ends.
        if (prjClosed && m.RfDevCloseLinkTimer[id] == 0) table.restore(id);
        if (!prjClosed && m.RfDevOpenLinkTimer[id] == 0) table.off(id);
    }
    table.send("proc_rf_dev_prj_link");
}

// ---- I/O-input events ----------------------------------------------------------------
int ProcIoEventCntPwrAct(bool ioHighEventFlag)
{
    const int act =
        ioHighEventFlag ? sys_cfg_get_io_high_event_cnt_pwr_act_cfg() : sys_cfg_get_io_low_event_cnt_pwr_act_cfg();
    if (act == CNT_PWR_ACT_PWR_ON) {
        // Returning -1 makes io_event_timer try again later. An action setting other than 1 or 2
        // does nothing and returns 0, which counts as done.
        if (central_ctrl_get_sys_enable_stat() == 0) return -1;
        WriteFlaggedEventLine("[Sys Pwron Events] in %s", "ProcIoEventCntPwrAct");
        sys_ctrl_power_on();
    } else if (act == CNT_PWR_ACT_PWR_OFF) {
        WriteFlaggedEventLine("[Sys Pwroff Events] in %s", "ProcIoEventCntPwrAct");
        sys_ctrl_power_off();
    }
    return 0;
}

void ProcIoEventRfDevAct(bool ioHighEventFlag)
{
    const uint32_t link = ioHighEventFlag ? sys_cfg_get_rf_32_channel_dev_io_high_event_link_cfg()
                                          : sys_cfg_get_rf_32_channel_dev_io_low_event_link_cfg();
    if (link == 0) return;
    const uint32_t act = ioHighEventFlag ? sys_cfg_get_rf_32_channel_dev_io_high_event_link_act_cfg()
                                         : sys_cfg_get_rf_32_channel_dev_io_low_event_link_act_cfg();
    const CntMgmr& m = cnt_mgmr();
    RfActTable table;
    for (uint8_t id = 0; id < CNT_RF_DEV_MAX; ++id) {
        // Devices with a linkage delay still running are left to that delay, whatever the event
        // asks for.
        if (RfIdIsLcd(id) || m.RfDevOpenLinkTimer[id] != 0 || m.RfDevCloseLinkTimer[id] != 0) continue;
        if (!RfBit(link, id) || !RfDevMayAct(id)) continue;
        table.apply(id, RfBit(act, id));
    }
    table.send("ProcIoEventRfDevAct");
}

void IoHighEventTimerProc()
{
    io_event_timer({true, sys_cfg_get_io_high_event_link_enable_flag_cfg(), sys_cfg_get_io_high_event_detect_time_cfg(),
                    cnt_mgmr().gIoHighEventCtrlInfo});
}

void IoLowEventTimerProc()
{
    io_event_timer({false, sys_cfg_get_io_low_event_link_enable_flag_cfg(), sys_cfg_get_io_low_event_detect_time_cfg(),
                    cnt_mgmr().gIoLowEventCtrlInfo});
}

// ---- Panel time calibration ------------------------------------------------------------
void CntMakeRfTimeCal()
{
    CntMgmr& m = cnt_mgmr();
    // Three calls make one round: clock switch, current time, clock mode. Each record begins with
    // its length, then this running number, high byte first, then its kind in byte 3.
    const uint16_t idx = ++m.rfTimeCalIdx;
    uint8_t rec[13] = {0, static_cast<uint8_t>(idx >> 8), static_cast<uint8_t>(idx)};
    switch (m.rfTimeCalCount) {
    case 0: {
        const bool clockOff =
            sys_cfg_get_ele_clock_cfg_disable_flag() != 0 || sys_cfg_get_ele_clock_state() != eELE_CLOCK_STATE_ON;
        rec[0] = 4;
        rec[3] = 1;
        rec[4] = clockOff ? 1 : 0;
        m.rfTimeCalCount = 1;
        break;
    }
    case 1:
        // 11 counts the two number bytes, the kind and eight time bytes; the mode record below has
        // one byte more.
        rec[0] = 11;
        rec[3] = 0;
        put_time(rec + 4, sys_clock().wall_s());
        m.rfTimeCalCount = 2;
        break;
    // Also takes a count outside 0 to 2 and brings it back to 0.
    default: {
        tEleClockMode mode;
        {
            auto g = sys_state_get_ele_clock_mode();
            mode = *g;
        }
        rec[0] = 12;
        rec[3] = 2;
        rec[4] = mode.mode;
        put_time(rec + 5, static_cast<time_t>(mode.time));
        m.rfTimeCalCount = 0;
        break;
    }
    }
    // The length byte does not count itself, hence the 1 added; the longest record, 12 + 1, just
    // fills rec.
    CntCtrlSendTimeCalToPanel(rec, rec[0] + 1u);
}
