// Class-over alarm, electric lock and intercom states, seen on the panel
// port, the board's outputs and the manager queue.
#include "app/cnt_ctrl_app/core/class_over.h"
#include "app/cnt_ctrl_app/core/lock_act.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "tests/app/cnt_ctrl_app/core/room_procs/room_procs_fixture.h"

namespace {

// Follows the class-over alarm from its countdown to the power-off message, and checks the timed
// electric lock and the intercom results. Powering the room on starts the countdown; run_ticks()
// then moves the clock and the tick together, and the effects are read as panel frames, posted
// manager messages, pin levels and LEDs. One state flag says that the alarm is due, a second that
// it was sounded on the panel. Frames and messages pile up until read, so power_on() drains both
// before a test starts to count.
const std::string kAlarm = "02 44 01";
const std::string kTips = "02 48 3C";

class ClassOverTest : public RoomProcsTest {
   protected:
    void SetUp() override
    {
        RoomProcsTest::SetUp();
        alarm(45, 0, 0);
        // The server's extension takes precedence over the configured one, so a value left by
        // another test would change the alarm time.
        sys_state_set_server_alarm_extend_time_value_sec(0);
        sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_IDLE);
        sys_state_set_class_over_alarm_flag(0);
        sys_state_set_class_over_alarm_act_flag(0);
    }
    void TearDown() override
    {
        // With zero minutes no alarm comes, so the tests that follow are not disturbed by one.
        alarm(0, 0, 0);
        sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_IDLE);
        SetDevOnLineFlag(eOS_FALSE);
        RoomProcsTest::TearDown();
    }
    static void alarm(uint8_t minutes, uint8_t extension, uint8_t voiceOff)
    {
        adv([&](cnt_sys_adv_cfg& a) {
            a.classOverDelay = minutes;
            a.extendClassOverDelay = extension;
            a.delayedVoiceReminderDis = voiceOff;
        });
    }
    // Throws away the frames and messages of the power-on itself, so later checks see only what
    // the alarm adds.
    void power_on()
    {
        quiet([] { sys_ctrl_power_on(); });
        frames();
        posted();
    }
};

TEST_F(ClassOverTest, AlarmAfterItsTimeThenPowerOffOnTheSixtiethTick)
{
    power_on();
    // Online: offline, the schedule would enable the disabled system itself.
    SetDevOnLineFlag(eOS_TRUE);
    // Disabled on purpose, so that the 1 expected at the end shows that the power-off step enables
    // the system again.
    central_ctrl_set_sys_enable_stat(0);
    // 45 minutes are 2700 ticks; the first 2699 must stay silent.
    EXPECT_EQ(count(run_ticks(2699), kAlarm), 0);
    EXPECT_TRUE(posted().empty());

    const std::vector<std::string> at = run_ticks(1);
    EXPECT_EQ(count(at, kAlarm), 1);
    EXPECT_EQ(count(at, kTips), 0) << "no extension configured";
    EXPECT_EQ(sys_state_get_class_over_alarm_flag(), 1);

    // The alarm's own tick counts as the first, so 58 more make 59 and still nothing is posted;
    // the next one is the 60th.
    run_ticks(58);
    EXPECT_TRUE(posted().empty());
    run_ticks(1);
    EXPECT_EQ(posted(), std::vector<uint16_t>{eSVC_MSG_TYPE_PWR_OFF}) << "60th tick counting the alarm's";
    EXPECT_EQ(central_ctrl_get_sys_enable_stat(), 1);
    EXPECT_EQ(sys_state_get_class_over_alarm_flag(), 0);
}

TEST_F(ClassOverTest, ExtensionTimeShowsTheTipsAndAnExtensionRearmsTheAlarm)
{
    alarm(1, 10, 0);
    power_on();
    const std::vector<std::string> at = run_ticks(60);
    EXPECT_EQ(count(at, kAlarm), 1);
    EXPECT_EQ(count(at, kTips), 1);

    // The teacher extends: the caller clears the alarm and re-arms it.
    sys_state_set_class_over_alarm_flag(0);
    sys_state_set_class_over_alarm_act_flag(0);
    // The countdown starts again from this call with the configured extension: 10 minutes, so
    // silence for 599 ticks and the alarm on the 600th.
    class_over_alarm_loop_extend_timer_init();
    EXPECT_EQ(count(run_ticks(599), kAlarm), 0);
    EXPECT_EQ(count(run_ticks(1), kAlarm), 1);

    // The server's extension (seconds) goes first.
    sys_state_set_class_over_alarm_flag(0);
    sys_state_set_class_over_alarm_act_flag(0);
    sys_state_set_server_alarm_extend_time_value_sec(30);
    // Now 30 seconds from the server stand against 10 configured minutes, and the alarm comes on
    // tick 30, not 600.
    class_over_alarm_loop_extend_timer_init();
    EXPECT_EQ(count(run_ticks(29), kAlarm), 0);
    EXPECT_EQ(count(run_ticks(1), kAlarm), 1);
}

TEST_F(ClassOverTest, SilentAlarmStillPowersOff)
{
    alarm(1, 0, 1);
    power_on();
    EXPECT_EQ(count(run_ticks(60), kAlarm), 0);
    // With the voice reminder off, the alarm is due but not sounded: the first flag is set, the
    // second stays 0, and the power-off countdown runs all the same.
    EXPECT_EQ(sys_state_get_class_over_alarm_flag(), 1);
    EXPECT_EQ(sys_state_get_class_over_alarm_act_flag(), 0);
    run_ticks(59);
    EXPECT_EQ(posted(), std::vector<uint16_t>{eSVC_MSG_TYPE_PWR_OFF});
}

TEST_F(ClassOverTest, NoAlarmDuringACallOrWithoutAnyAlarmTime)
{
    power_on();
    alarm(1, 0, 0);
    // Restarts the countdown, which power_on() began with 45 minutes, so the new single minute
    // counts from here.
    class_over_alarm_loop_timer_init();
    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_WORKING);
    // 70 ticks go past the one-minute mark, so the silence is due to the call and not to time
    // still left.
    EXPECT_EQ(count(run_ticks(70), kAlarm), 0);
    EXPECT_EQ(sys_state_get_class_over_alarm_flag(), 0);

    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_IDLE);
    alarm(0, 5, 0);
    EXPECT_EQ(count(run_ticks(70), kAlarm), 0);
    EXPECT_TRUE(posted().empty());
}

TEST_F(ClassOverTest, SettingTheWallClockNeitherFiresNorDelaysTheAlarm)
{
    alarm(1, 0, 0);
    power_on();
    run_ticks(20);
    // Moves the wall clock a year ahead and later a year back. The ticks of 20, 20, 19 and 1 still
    // add up to the 60 of one minute, so the alarm depends on elapsed time only.
    clock_.set_wall(kWall + 365 * 86400);
    EXPECT_EQ(count(run_ticks(20), kAlarm), 0);
    clock_.set_wall(kWall - 365 * 86400);
    EXPECT_EQ(count(run_ticks(19), kAlarm), 0);
    EXPECT_EQ(count(run_ticks(1), kAlarm), 1);
}

TEST_F(ClassOverTest, ServerEndsTheClassAtTheNextTick)
{
    power_on();
    // Ends the countdown with all 45 minutes still to run.
    class_over_server_alarm_expire_timer_clear();
    EXPECT_EQ(count(run_ticks(1), kAlarm), 1);
}

TEST_F(ClassOverTest, CardSeenAgainStopsTheAlarmAndStartsItAfresh)
{
    alarm(1, 0, 0);
    power_on();
    run_ticks(60);
    ASSERT_EQ(sys_state_get_class_over_alarm_act_flag(), 1);
    quiet([] { IcSuccessdDelayUsedAction(); });
    // Both panel displays are cleared, the tips too, although no extension was configured here.
    EXPECT_EQ(frames(), (std::vector<std::string>{"02 44 00", "02 48 00"}));
    EXPECT_EQ(sys_state_get_class_over_alarm_flag(), 0);
    // Had the old countdown gone on, the power-off would be posted on the 59th of these ticks. The
    // new alarm needs a full 60.
    run_ticks(59);
    EXPECT_TRUE(posted().empty()) << "the countdown stopped";
    EXPECT_EQ(count(run_ticks(1), kAlarm), 1);
}

// ---- Electric lock ---------------------------------------------------------------

TEST_F(ClassOverTest, LockOpensForItsDelayWhileTheRoomIsOn)
{
    adv([](cnt_sys_adv_cfg& a) {
        a.eleLockDelay = 5;
        a.audSwitchEnFlag = 0;
    });
    sys_state_set_sys_power(eOS_TRUE);
    sys_state_set_lock_state(eOS_FALSE);
    const int pin = sim_gpio_pin(eGPIO_OUT_TYPE_ELE_LOCK);
    // Reads the resting level first, so the test does not depend on whether the lock opens on a
    // high or a low pin.
    const int closed = sim_board().pin_level(pin);
    quiet([] { proc_ctrl_ele_lock_act(); });
    EXPECT_NE(sim_board().pin_level(pin), closed);
    EXPECT_EQ(sys_state_get_lock_state(), 1);
    EXPECT_EQ(led(LED_ELE_LOCK), 1);
    run_ticks(4);
    EXPECT_EQ(sys_state_get_lock_state(), 1);
    run_ticks(1);
    EXPECT_EQ(sim_board().pin_level(pin), closed);
    EXPECT_EQ(sys_state_get_lock_state(), 0);
    EXPECT_EQ(led(LED_ELE_LOCK), 0);

    // The relay serves as the speaker switch, or the room is off: nothing.
    adv([](cnt_sys_adv_cfg& a) { a.audSwitchEnFlag = 1; });
    // The room is still on here, so the speaker-switch flag alone refuses the request. Below, the
    // power goes off before the flag is cleared, so the second refusal comes from the power alone.
    quiet([] { proc_ctrl_ele_lock_act(); });
    sys_state_set_sys_power(eOS_FALSE);
    adv([](cnt_sys_adv_cfg& a) { a.audSwitchEnFlag = 0; });
    quiet([] { proc_ctrl_ele_lock_act(); });
    EXPECT_EQ(sim_board().pin_level(pin), closed);
    EXPECT_EQ(sys_state_get_lock_state(), 0);
}

// ---- Intercom --------------------------------------------------------------------

TEST_F(ClassOverTest, IntercomResultsSetTheStateAndTellThePanel)
{
    // After the result come four address bytes and a two-byte port, high byte first: 0x13, 0x88 is
    // 0x1388, or 5000.
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_IP_TALK_REQ_RESULT, {2, 127, 0, 0, 2, 0x13, 0x88}), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_cnt_ip_talk_ip(), 0x7F000002u);
    EXPECT_EQ(sys_state_get_cnt_ip_talk_port(), 5000);
    EXPECT_EQ(sys_state_get_cnt_ip_talk_st(), eCNT_IP_TALK_ST_WORKING);
    EXPECT_EQ(frames(), std::vector<std::string>{"02 2C 02"});

    dispatch(eSVC_MSG_TYPE_IP_TALK_REQ_RESULT, {3});
    dispatch(eSVC_MSG_TYPE_IP_TALK_REQ_RESULT, {3});
    // Two equal results give one frame; the repeat tells the panel nothing new.
    EXPECT_EQ(frames(), std::vector<std::string>{"02 2C 03"});
    EXPECT_EQ(sys_state_get_cnt_ip_talk_st(), eCNT_IP_TALK_ST_CALL_OFF_REQ);

    // An unknown result is still consumed by the dispatcher, but the state and the panel stay as
    // they were.
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_IP_TALK_REQ_RESULT, {7}), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(sys_state_get_cnt_ip_talk_st(), eCNT_IP_TALK_ST_CALL_OFF_REQ);

    // Result 0 ends the call and forgets the peer; a short result 4 changes nothing.
    dispatch(eSVC_MSG_TYPE_IP_TALK_REQ_RESULT, {0});
    EXPECT_EQ(frames(), std::vector<std::string>{"02 2C 00"});
    EXPECT_EQ(sys_state_get_cnt_ip_talk_ip(), 0u);
    // Six bytes, one short of the full port, so the call is not set up and the state stays idle.
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_IP_TALK_REQ_RESULT, {4, 127, 0, 0, 3, 0x13}), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(sys_state_get_cnt_ip_talk_st(), eCNT_IP_TALK_ST_IDLE);
    EXPECT_TRUE(frames().empty());
}

}  // namespace
