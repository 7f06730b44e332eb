// Power statistics and the offline schedule on stepped ticks: the device id
// 2800000256 puts the reports 66 ticks apart.
#include <fstream>
#include <iterator>

#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/core/pwr_stat.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"
#include "platform/zlog/zlog.h"
#include "tests/app/cnt_ctrl_app/core/tick/tick_fixture.h"

namespace {

// The tests put consumption into the current counters, step the tick to the end of a 300-tick
// period and check what was moved to the finished values with their period and timestamp. Whether
// the device is online decides if a period is handed over or carried into the next one. The
// derived fixture adds the event log and a schedule with one entry, which runs only while the
// device is offline. Wall time comes from a manual clock and does not advance with the ticks, so a
// test sets it where an entry's due time matters.
class PwrStatTest : public TickTest {
   protected:
    void SetUp() override
    {
        TickTest::SetUp();
        root_.write("/opt/smp86xx/devid", "2800000256");
        testing::internal::CaptureStdout();
        central_ctrl_init_sys_state();
        testing::internal::GetCapturedStdout();
        cnt_mgmr_reset();
        // This count sets the distance between reports and depends on the device id written above;
        // with that id it comes to 66.
        cnt_mgmr().cntReportPwrStCount = cnt_get_random_number() + 60;
        ResetDevPwrStStatus();
        sys_state_set_sys_time(0);
        sys_state_set_proj_lamp_time(0);
        online(true);
        clock_.set_wall(1700000000);
        sys_clock_set(&clock_);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture, so the global pointer to it is cleared before it
        // goes away.
        sys_clock_set(nullptr);
        online(false);
        TickTest::TearDown();
    }
    static void online(bool on) { SetDevOnLineFlag(on ? eOS_TRUE : eOS_FALSE); }

    // Runs n ticks; the tick numbers (counted from 1) that published a power report.
    std::vector<int> report_ticks(int n)
    {
        std::vector<int> at;
        for (int i = 1; i <= n; ++i) {
            // tick() without an argument runs a single tick, which is what ties a report to its
            // number.
            if (count(tick(), "PubDevicePowerReportToServer") != 0) at.push_back(i);
        }
        return at;
    }

    // Ticks up to the end of the first period.
    void to_period_end() { tick(static_cast<int>(PWR_ST_PERIOD_S)); }

    ManualClock clock_;
};

TEST_F(PwrStatTest, BoxPulsesAreDividedAndTheRemainderKept)
{
    // Message 48 with 00 00 00 19: 25 pulses.
    tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_GPIO, eSVC_MSG_TYPE_CNT_PWR_ST_REPORT, 4);
    // The count is sent with its high byte first: 00 00 00 19 is 0x19, or 25.
    const uint8_t count25[] = {0, 0, 0, 0x19};
    memcpy(msg->data, count25, sizeof count25);
    CntCtrlRcvMsgProc(msg);
    FreeSvcMsg(msg);
    to_period_end();
    // On this board 12 pulses make one unit: 25 = 2 x 12 + 1. Two units are handed over and one
    // pulse stays for the next period.
    EXPECT_EQ(sys_state_get_dev_hr_st_val(0), 2u);
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(0), 1u);
    EXPECT_EQ(sys_state_get_dev_hr_st_period(0), 300u);
    EXPECT_EQ(sys_state_get_cnt_pwr_st_period(), 300u);
    EXPECT_EQ(sys_state_get_cnt_pwr_st_idx(), 1u);
    EXPECT_EQ(sys_state_get_cnt_pwr_st_timestamp(), 1700000000u);
    EXPECT_EQ(sys_state_get_sys_time(), 0u);

    // The new energy counter divides by 13.
    board(9);
    // The pulse left over counts as well: 1 + 26 = 27 = 2 x 13 + 1, so the result is again two
    // units and a remainder of one.
    proc_cnt_pwr_st_report(eSVC_MSG_TYPE_CNT_PWR_ST_REPORT, 26);
    to_period_end();
    EXPECT_EQ(sys_state_get_dev_hr_st_val(0), 2u);
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(0), 1u);
}

TEST_F(PwrStatTest, ImplausibleValuesAndPeriodsAreReportedAsZero)
{
    struct Case {
        uint32_t value, period;
        uint32_t wantValue, wantPeriod;
    };
    // For a period of 300 s the limits are 500 for the value and 330 s for the time, both
    // inclusive. Going over either one sets both results to zero, as the second and third rows
    // show.
    const Case cases[] = {
        {500, 330, 500, 330},
        {501, 330, 0, 0},
        {500, 331, 0, 0},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        sys_state_set_dev_cur_pwr_st_val(2, c.value);
        sys_state_set_dev_cur_pwr_st_period(2, c.period);
        to_period_end();
        EXPECT_EQ(sys_state_get_dev_hr_st_val(2), c.wantValue) << c.value << "/" << c.period;
        EXPECT_EQ(sys_state_get_dev_hr_st_period(2), c.wantPeriod) << c.value << "/" << c.period;
        // The current value is emptied even when it was refused, so a bad reading does not spoil
        // the next period.
        EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(2), 0u);
    }
}

TEST_F(PwrStatTest, PeriodEndingOfflineGoesIntoTheNextOne)
{
    online(false);
    proc_cnt_pwr_st_report(eSVC_MSG_TYPE_CNT_PWR_ST_REPORT, 600);
    sys_state_set_dev_cur_pwr_st_val(2, 700);
    to_period_end();
    // Nothing was handed over: the index has not moved, and the 300 s stay in the current period
    // as its starting length.
    EXPECT_EQ(sys_state_get_cnt_pwr_st_idx(), 0u);
    EXPECT_EQ(sys_state_get_cnt_cur_pwr_st_period(), 300u);
    EXPECT_EQ(sys_state_get_dev_hr_st_val(2), 0u);

    online(true);
    // Added to what is already there, since the 700 from the offline period must still be present:
    // 700 + 300 = 1000, exactly the limit for 600 s.
    sys_state_set_dev_cur_pwr_st_val(2, sys_state_get_dev_cur_pwr_st_val(2) + 300);
    to_period_end();
    // P = 600: up to 1000 per entry, 660 s.
    EXPECT_EQ(sys_state_get_cnt_pwr_st_period(), 600u);
    EXPECT_EQ(sys_state_get_cnt_cur_pwr_st_period(), 0u);
    EXPECT_EQ(sys_state_get_dev_hr_st_val(2), 1000u);
    // The 600 pulses reported while offline were kept too: 600 / 12 = 50.
    EXPECT_EQ(sys_state_get_dev_hr_st_val(0), 50u);
    EXPECT_EQ(sys_state_get_dev_hr_st_period(0), 600u);
}

TEST_F(PwrStatTest, LongOfflineCapsDoNotOverflow)
{
    // Eight days offline: P x 6000 passes 32 bits.
    sys_state_set_cnt_cur_pwr_st_period(720000);
    // The new period is 720000 + 300 = 720300 s, and its limit 720300 x 6000 / 3600 = 1200500,
    // just above this value. The product is 4321800000; in 32 bits it would wrap to 26832704,
    // giving a limit of about 7453, and the value would be dropped as implausible.
    sys_state_set_dev_cur_pwr_st_val(2, 1200000);
    sys_state_set_dev_cur_pwr_st_period(2, 700000);
    to_period_end();
    EXPECT_EQ(sys_state_get_cnt_pwr_st_period(), 720300u);
    EXPECT_EQ(sys_state_get_dev_hr_st_val(2), 1200000u);
    EXPECT_EQ(sys_state_get_dev_hr_st_period(2), 700000u);
}

TEST_F(PwrStatTest, FirstReportAfterTheFirstOnlineCloseThenEvery66Ticks)
{
    // Multiples of 66 up to 264 come before the first period closes at tick 300, so they send
    // nothing. The first one after it is 5 x 66 = 330, and the next after 462 would be 528.
    EXPECT_EQ(report_ticks(500), (std::vector<int>{330, 396, 462}));
    online(false);
    EXPECT_TRUE(report_ticks(100).empty());
}

TEST_F(PwrStatTest, Qm74LampFeedsTheProjectorFromTheBoxPulses)
{
    struct Case {
        uint8_t version;
        eOsBool lamp;
        uint32_t wantPrj;
    };
    // Only version 8 with the lamp on adds the box's pulses to the projector's entry as well; with
    // the lamp off, or on version 1, they go to the box alone.
    const Case cases[] = {{8, eOS_TRUE, 5}, {8, eOS_FALSE, 0}, {1, eOS_TRUE, 0}};
    for (const Case& c : cases) {
        board(c.version);
        sys_state_set_proj_lamp(c.lamp);
        // Reports add to these values, so both start from zero in each row.
        sys_state_set_dev_cur_pwr_st_val(0, 0);
        sys_state_set_dev_cur_pwr_st_val(1, 0);
        proc_cnt_pwr_st_report(eSVC_MSG_TYPE_CNT_PWR_ST_REPORT, 5);
        EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(0), 5u);
        EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(1), c.wantPrj) << int(c.version) << " " << c.lamp;
    }
    sys_state_set_proj_lamp(eOS_FALSE);
    // The projector's own message is counted with the lamp off, so it does not depend on the
    // copying above. Type 46 is then ignored: the value stays 7 and does not become 14.
    proc_cnt_pwr_st_report(eSVC_MSG_TYPE_PRJ_PWR_ST_REPORT, 7);
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(1), 7u);
    proc_cnt_pwr_st_report(46, 7);
    EXPECT_EQ(sys_state_get_dev_cur_pwr_st_val(1), 7u);
}

// The offline schedule, with the event log open.
class OfflineScheduleTest : public PwrStatTest {
   protected:
    void SetUp() override
    {
        PwrStatTest::SetUp();
        const char* src = getenv("CC_SOURCE_DIR");
        std::ifstream in(std::string(src != nullptr ? src : ".") + "/config/zlog.conf");
        // The configuration and the log directory have to exist below the test's root before
        // InitSystemLog() opens the log there.
        root_.write("/opt/smp86xx/usr/etc/zlog.conf",
                    std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        ASSERT_EQ(board_mkdirs("/opt/log"), 0);
        InitSystemLog();
        SysEventLogSetEnabled(true);
    }
    void TearDown() override
    {
        // Taken down in reverse: event logging stops first, then the library closes, and the
        // global pointer is cleared so that nothing keeps using the closed log.
        SysEventLogSetEnabled(false);
        zlog_fini();
        g_zlogP.store(nullptr);
        PwrStatTest::TearDown();
    }

    static void schedule(int32_t at, uint8_t action)
    {
        // The update gets no length, so a full table is passed; the unused entries are zero.
        tOfflineEnableTable t[OFFLINE_TABLE_NUM] = {};
        t[0].task_time = at;
        t[0].dev_ctrl = action;
        offline_ctrl_table_update(t);
    }

    // The schedule's calls among those of one tick.
    std::vector<std::string> schedule_calls()
    {
        std::vector<std::string> out;
        for (const std::string& c : tick()) {
            // The enable call is matched by its beginning because its recorded text includes the
            // argument, which the tests compare.
            if (c == "sys_ctrl_power_on" || c == "sys_ctrl_power_off" ||
                c.rfind("central_ctrl_set_sys_enable", 0) == 0) {
                out.push_back(c);
            }
        }
        return out;
    }
    std::string log() const { return root_.read("/opt/log/tarvo.log"); }
};

TEST_F(OfflineScheduleTest, EntryDueWhileOnlineRunsOnTheFirstOfflineTick)
{
    schedule(1700000005, 1);
    // The entry is five seconds overdue and still waits while the device is online. It is not
    // discarded, so the first offline tick makes up for it.
    clock_.set_wall(1700000010);
    EXPECT_TRUE(schedule_calls().empty());
    online(false);
    EXPECT_EQ(schedule_calls(),
              (std::vector<std::string>{"central_ctrl_set_sys_enable_stat(0x1)", "sys_ctrl_power_on"}));
    EXPECT_NE(log().find("[Sys Pwron Events] in offline_ctrl_proc_timer"), std::string::npos) << log();
    EXPECT_EQ(sys_state_get_sys_power(), eOS_TRUE);
    // The due time still lies in the past, yet a second tick does nothing: an entry runs once.
    EXPECT_TRUE(schedule_calls().empty());
}

TEST_F(OfflineScheduleTest, ActionsSwitchTheRoomAndTheEnableState)
{
    struct Case {
        uint8_t action;
        bool roomOn;
        std::vector<std::string> calls;
        const char* logLine;
        uint8_t enable;
        eOsBool power;
    };
    // The order of the calls is part of the check. Actions 0 and 2 power the room off before they
    // set the enable state, while action 1 enables the system first and then powers the room on.
    const Case cases[] = {
        {0,
         true,
         {"sys_ctrl_power_off", "central_ctrl_set_sys_enable_stat(0x1)"},
         "[Sys Pwroff Events] in offline_ctrl_proc_timer",
         1,
         eOS_FALSE},
        {1,
         false,
         {"central_ctrl_set_sys_enable_stat(0x1)", "sys_ctrl_power_on"},
         "[Sys Pwron Events] in offline_ctrl_proc_timer",
         1,
         eOS_TRUE},
        {2,
         true,
         {"sys_ctrl_power_off", "central_ctrl_set_sys_enable_stat(0x0)"},
         "[Sys Diable Events] in offline_ctrl_proc_timer",
         0,
         eOS_FALSE},
    };
    online(false);
    int32_t now = 1700000000;
    for (const Case& c : cases) {
        // Each row starts from the opposite room power, and action 1 also from a disabled system,
        // so the final state has to come from the action.
        central_ctrl_set_sys_enable_stat(c.action == 1 ? 0 : 1);
        sys_state_set_sys_power(c.roomOn ? eOS_TRUE : eOS_FALSE);
        now += 100;
        schedule(now + 1, c.action);
        // One second early nothing may happen; at exactly the due second the entry runs.
        clock_.set_wall(now);
        EXPECT_TRUE(schedule_calls().empty()) << int(c.action);
        clock_.set_wall(now + 1);
        EXPECT_EQ(schedule_calls(), c.calls) << int(c.action);
        // The log grows across the rows, but each row looks for a different line, so an earlier
        // row cannot satisfy it.
        EXPECT_NE(log().find(c.logLine), std::string::npos) << log();
        EXPECT_EQ(central_ctrl_get_sys_enable_stat(), c.enable) << int(c.action);
        EXPECT_EQ(sys_state_get_sys_power(), c.power) << int(c.action);
    }
}

}  // namespace
