/*
 * Collects energy pulses and running times per device, closes them into periods for the server,
 * and runs the room's timed switching while the server is offline. Incoming pulse messages add to
 * current counters held in the state store. dev_pwr_st_report_proc_timer drives two countdowns:
 * one publishes the values of the last closed period, the other moves the current counters into
 * those values. Nothing is published until a first period has been closed. While the device is
 * offline no period is closed, so counters and time carry over.
 */
#include "app/cnt_ctrl_app/core/pwr_stat.h"

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/power_seq.h"
#include "app/cnt_ctrl_app/core/tick_steps.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_pwr_st.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// Indexes into the per-device counters. These two hold raw pulses that still need dividing; the
// other devices' values are reported as they are.
constexpr uint8_t PWR_ST_BOX = 0;
constexpr uint8_t PWR_ST_PRJ = 1;
constexpr uint32_t PWR_ST_REPORT_BASE_S = 60;
// Pulses per unit of the energy counter.
constexpr uint32_t PULSE_DIVISOR = 12;
constexpr uint32_t PULSE_DIVISOR_NEW = 13;

void add_pulses(uint8_t idx, uint32_t n)
{
    sys_state_set_dev_cur_pwr_st_val(idx, sys_state_get_dev_cur_pwr_st_val(idx) + n);
}

// Closes the period while the server is online: the collected values move to
// the reported ones; implausible ones are reported as 0.
void close_period()
{
    cnt_mgmr().startReportPwrSt = eOS_TRUE;
    // The index is 16 bits wide and goes from 65535 back to 0.
    sys_state_set_cnt_pwr_st_idx(static_cast<uint16_t>(sys_state_get_cnt_pwr_st_idx() + 1));
    sys_state_set_dev_cur_pwr_st_period(PWR_ST_PRJ, sys_state_get_proj_lamp_time());
    sys_state_set_proj_lamp_time(0);
    sys_state_set_dev_cur_pwr_st_period(PWR_ST_BOX, sys_state_get_sys_time());
    sys_state_set_sys_time(0);
    sys_state_set_cnt_pwr_st_timestamp(static_cast<uint32_t>(sys_clock().wall_s()));
    // Includes the time of periods that ended offline: after one missed period this is twice
    // PWR_ST_PERIOD_S, and the limits below grow with it.
    const uint32_t period = sys_state_get_cnt_cur_pwr_st_period() + PWR_ST_PERIOD_S;
    sys_state_set_cnt_pwr_st_period(period);
    sys_state_set_cnt_cur_pwr_st_period(0);

    const uint32_t divisor = IsNewEnergyStFlag() == eOS_TRUE ? PULSE_DIVISOR_NEW : PULSE_DIVISOR;
    // For 3600 s the limits are 3960 s of running time and a value of 6000. The 64-bit product
    // matters: 6000 times a period above 715827 s would overflow 32 bits.
    const uint64_t maxPeriod = static_cast<uint64_t>(period) * 11 / 10;
    const uint64_t maxValue = static_cast<uint64_t>(period) * 6000 / 3600;
    for (uint8_t i = 0; i < CNT_PWR_ST_DEV_MAX; ++i) {
        uint32_t lastPeriod = sys_state_get_dev_cur_pwr_st_period(i);
        sys_state_set_dev_cur_pwr_st_period(i, 0);
        const uint32_t cur = sys_state_get_dev_cur_pwr_st_val(i);
        uint32_t lastValue = cur;
        uint32_t kept = 0;
        if (i == PWR_ST_BOX || i == PWR_ST_PRJ) {
            // The remainder starts the next period, so no pulse is lost: 100 pulses with divisor
            // 12 report 8 and keep 4.
            lastValue = cur / divisor;
            kept = cur % divisor;
        }
        sys_state_set_dev_cur_pwr_st_val(i, kept);
        if (lastPeriod > maxPeriod || lastValue > maxValue) {
            lastPeriod = 0;
            lastValue = 0;
        }
        sys_state_set_dev_hr_st_period(i, lastPeriod);
        sys_state_set_dev_hr_st_val(i, lastValue);
    }
}

}  // namespace

void proc_cnt_pwr_st_report(uint16_t type, uint32_t count)
{
    switch (type) {
    case eSVC_MSG_TYPE_PRJ_PWR_ST_REPORT:
        add_pulses(PWR_ST_PRJ, count);
        break;
    case eSVC_MSG_TYPE_CNT_PWR_ST_REPORT:
        add_pulses(PWR_ST_BOX, count);
        // On a qm74 box the pulses also count for the projector while its lamp is lit.
        if (IsQm74DevType() == eOS_TRUE && sys_state_get_proj_lamp() == eOS_TRUE) add_pulses(PWR_ST_PRJ, count);
        break;
    default:
        break;
    }
}

// Gives 0 to 9, the same for the same device id, so boxes with different ids tend to report at
// different seconds. Without an id the start value alone decides: 5381 has the low byte 5, so the
// result is 5.
uint8_t cnt_get_random_number()
{
    // djb2 over the ten characters of the device id.
    const char* id = central_ctrl_get_dev_id();
    uint32_t h = 5381;
    for (int i = 0; i < 10 && id != nullptr && id[i] != '\0'; ++i) h = h * 33 + static_cast<uint8_t>(id[i]);
    return static_cast<uint8_t>((h & 0xFF) % 10);
}

void offline_ctrl_proc_timer()
{
    // While the server is reachable the offline schedule is not even advanced.
    if (IsDevOnLine() == eOS_TRUE) return;
    switch (offline_ctrl_proc_tick()) {
    case 0:
        WriteFlaggedEventLine("[Sys Pwroff Events] in %s", "offline_ctrl_proc_timer");
        // The room is switched off but stays enabled, so it can be used again by hand; case 2
        // switches it off and disables it.
        TICK_CALL(sys_ctrl_power_off);
        tick_note_arg("central_ctrl_set_sys_enable_stat", 1);
        central_ctrl_set_sys_enable_stat(1);
        break;
    case 1:
        tick_note_arg("central_ctrl_set_sys_enable_stat", 1);
        central_ctrl_set_sys_enable_stat(1);
        WriteFlaggedEventLine("[Sys Pwron Events] in %s", "offline_ctrl_proc_timer");
        TICK_CALL(sys_ctrl_power_on);
        break;
    case 2:
        WriteFlaggedEventLine("[Sys Diable Events] in %s", "offline_ctrl_proc_timer");
        TICK_CALL(sys_ctrl_power_off);
        tick_note_arg("central_ctrl_set_sys_enable_stat", 0);
        central_ctrl_set_sys_enable_stat(0);
        break;
    default:
        break;
    }
}

// Both countdowns act at 1 or 0, so a start value of 0 acts on the first call and a value of N
// gives one action every N calls. Publishing comes before closing, so values closed in this tick
// go out with a later report.
void dev_pwr_st_report_proc_timer()
{
    CntMgmr& m = cnt_mgmr();
    if (m.cntReportPwrStCount > 1) {
        --m.cntReportPwrStCount;
    } else {
        if (m.startReportPwrSt == eOS_TRUE && IsDevOnLine() == eOS_TRUE) TICK_CALL(PubDevicePowerReportToServer);
        // Rearmed even when nothing was published; the next try comes 60 to 69 s later.
        m.cntReportPwrStCount = cnt_get_random_number() + PWR_ST_REPORT_BASE_S;
    }
    if (m.cntOneHourPwrStCount > 1) {
        --m.cntOneHourPwrStCount;
        return;
    }
    if (IsDevOnLine() == eOS_TRUE) {
        close_period();
    } else {
        // Not closed: the time goes into the next period.
        sys_state_set_cnt_cur_pwr_st_period(sys_state_get_cnt_cur_pwr_st_period() + PWR_ST_PERIOD_S);
    }
    m.cntOneHourPwrStCount = PWR_ST_PERIOD_S;
}
