// The projector power state machines on the stepped tick, against the
// projector simulator.
#include "app/cnt_ctrl_app/core/prj_power.h"

#include "tests/app/cnt_ctrl_app/core/prj/prj_room_fixture.h"

namespace {

// The tests start a projector open or close, step the tick and note when commands leave and when
// the power state changes. Tick numbers count from the request because each run starts again at 1.
// The timing comes from the configuration of three commands, 5 s apart, with a 30 s power-off
// delay. States are often set by hand to enter a machine in the middle, and resetting the manager
// drops the timers of an earlier step.
const char* const kOpen = "02 50 4F 4E 03";
const char* const kClose = "02 50 4F 46 03";

struct Seen {
    std::vector<int> openTicks;
    std::vector<int> closeTicks;
    // Stays -1 when the state is not reached, which some tests expect; otherwise it holds the
    // first tick only.
    int workingAt = -1;
    int offAt = -1;
};

class PrjPowerTest : public PrjRoomTest {
   protected:
    // Runs ticks 1..n and notes on which tick each command left and the
    // states were reached.
    Seen run(int n)
    {
        Seen s;
        for (int i = 1; i <= n; ++i) {
            tick();
            // Takes what arrived during this tick, so each command is charged to the tick that
            // sent it. It counts only if nothing else came with it.
            const std::string got = ProjectorSim::hex(prj->take(15));
            if (got == kOpen) s.openTicks.push_back(i);
            if (got == kClose) s.closeTicks.push_back(i);
            const eCntCtrlPrjPwrStat st = sys_state_get_project_state();
            if (st == eCNT_CTRL_PRJ_PWR_STAT_WORKING && s.workingAt < 0) {
                s.workingAt = i;
                // The LED is checked at the moment of the change: it must already have gone from
                // 2, its value while opening, to 1.
                EXPECT_EQ(led(LED_PRJ_PWR), 1);
            }
            if (st == eCNT_CTRL_PRJ_PWR_STAT_OFF && s.offAt < 0) s.offAt = i;
        }
        return s;
    }
};

TEST_F(PrjPowerTest, OpensWithRepeatsAndWorksAfterTheLampCheck)
{
    three_five_thirty();
    quiet(proj_ctrl_power_on);
    EXPECT_EQ(sys_state_get_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OPENING);
    EXPECT_EQ(led(LED_PRJ_PWR), 2);
    EXPECT_TRUE(prj->take().empty());  // the first open leaves one interval later
    Seen s = run(50);
    // Three opens at one interval each: 5, 10 and 15.
    EXPECT_EQ(s.openTicks, (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(s.workingAt, 45);
}

TEST_F(PrjPowerTest, LampAlreadyPresentWorksAtTwenty)
{
    three_five_thirty();
    // The lamp flag must be set before the run reaches the end of the repeats. It brings the
    // working state forward from tick 45 to 20, one interval after the last open.
    sys_state_set_proj_lamp(eOS_TRUE);
    quiet(proj_ctrl_power_on);
    Seen s = run(25);
    EXPECT_EQ(s.openTicks, (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(s.workingAt, 20);
    EXPECT_EQ(sys_state_get_proj_trouble(), 0);
}

TEST_F(PrjPowerTest, ClosesWithRepeatsAndCoolsDown)
{
    three_five_thirty();
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
    quiet(proj_ctrl_power_off);
    // Unlike an open, a close sends its first command at once, so the three commands fall on ticks
    // 0, 5 and 10.
    EXPECT_EQ(ProjectorSim::hex(prj->take()), kClose);  // tick 0
    EXPECT_EQ(sys_state_get_project_state(), eCNT_CTRL_PRJ_PWR_STAT_CLOSING);
    EXPECT_EQ(led(LED_PRJ_PWR), 2);
    Seen s = run(35);
    EXPECT_EQ(s.closeTicks, (std::vector<int>{5, 10}));
    // The cool-down equals power_off_delay, 30, counted from the request and not from the last
    // repeat.
    EXPECT_EQ(s.offAt, 30);
    EXPECT_EQ(led(LED_PRJ_PWR), 0);
}

TEST_F(PrjPowerTest, CloseWhileOpeningIsRefusedAndOpenInterruptsAClose)
{
    three_five_thirty();
    quiet(proj_ctrl_power_on);
    quiet(proj_ctrl_power_off);
    EXPECT_EQ(sys_state_get_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OPENING);
    EXPECT_TRUE(prj->take().empty());

    // Drops the open still under way from the first half, so its repeats cannot reach the second.
    cnt_mgmr_reset();
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
    quiet(proj_ctrl_power_off);
    // Removes the close sent at once, which would otherwise be counted on the first tick of the
    // run.
    prj->take();
    // Stops before tick 5, where the first close repeat is due, so the open arrives with repeats
    // and cool-down both pending.
    run(3);
    quiet(proj_ctrl_power_on);  // CLOSING -> OPENING
    Seen s = run(50);
    EXPECT_TRUE(s.closeTicks.empty());
    // The cool-down was due at tick 30 of the close, which is tick 27 of this run, well inside its
    // 50 ticks.
    EXPECT_EQ(s.offAt, -1);  // the cool-down end finds it no longer closing
    EXPECT_EQ(s.workingAt, 45);
}

// With the room off, a projector left working is closed on the fifth
// consecutive qualifying tick; a tick with the room on starts the count again.
TEST_F(PrjPowerTest, BroadcastCheckClosesAfterFiveTicksOff)
{
    three_five_thirty();
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
    sys_state_set_sys_power(eOS_FALSE);
    run(3);
    sys_state_set_sys_power(eOS_TRUE);
    // Without the restart, the three ticks before this one would count and the close would come on
    // tick 2 below instead of tick 5.
    run(1);
    sys_state_set_sys_power(eOS_FALSE);
    Seen s;
    for (int i = 1; i <= 5; ++i) {
        tick();
        if (ProjectorSim::hex(prj->take(15)) == kClose) s.closeTicks.push_back(i);
    }
    EXPECT_EQ(s.closeTicks, (std::vector<int>{5}));
    EXPECT_EQ(sys_state_get_project_state(), eCNT_CTRL_PRJ_PWR_STAT_CLOSING);
}

TEST_F(PrjPowerTest, OpenRefusedWithTheRoomOffAndNoBroadcast)
{
    // The fixture starts with the room on, so it must be switched off for the refusal to apply.
    sys_state_set_sys_power(eOS_FALSE);
    quiet(proj_ctrl_power_on);
    EXPECT_EQ(sys_state_get_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OFF);
    quiet(hdbt_proj_ctrl_power_on);
    EXPECT_EQ(sys_state_get_hdbt_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OFF);
}

// A DVT842 receiver exists only on board 4: open and close are refused elsewhere.
TEST_F(PrjPowerTest, HdbtReceiverProjectorOnlyOnBoard4)
{
    hdbt_prj([](cnt_projector_cfg& c) { strcpy(c.projector_type, "DVT"); });
    adv([](cnt_sys_adv_cfg& c) { c.prj2CtrlIntfType = ePRJ2_CTRL_INTF_TYPE_DVT842; });
    quiet(hdbt_proj_ctrl_power_on);
    EXPECT_EQ(sys_state_get_hdbt_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OFF);
    // Set by hand so that there is something to close; a close that was accepted would leave
    // WORKING.
    sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
    quiet(hdbt_proj_ctrl_power_off);
    EXPECT_EQ(sys_state_get_hdbt_project_state(), eCNT_CTRL_PRJ_PWR_STAT_WORKING);

    sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
    CntSetBoardVersion(4);
    CntSetHdmiHpdSt(eOS_TRUE);
    quiet(hdbt_proj_ctrl_power_on);
    EXPECT_EQ(sys_state_get_hdbt_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OPENING);
    // The first open to the receiver leaves with the request itself, without waiting for a tick.
    auto frames = ProjectorSim::frames_of(prj->take());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][1], 2);  // DVT OPEN
    EXPECT_EQ(led(LED_HDBASE_PRJ), 2);
}

// The HDBaseT receiver gets the projector's power state every fifth tick.
TEST_F(PrjPowerTest, HdbtReceiverKeepAliveEveryFifthTick)
{
    hdbt_prj([](cnt_projector_cfg& c) { strcpy(c.projector_type, "DVT"); });
    adv([](cnt_sys_adv_cfg& c) { c.prj2CtrlIntfType = ePRJ2_CTRL_INTF_TYPE_DVT842; });
    CntSetBoardVersion(4);
    CntSetHdmiHpdSt(eOS_TRUE);
    sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
    std::vector<std::pair<int, int>> sent;  // tick, wire command
    for (int i = 1; i <= 10; ++i) {
        // Changed between two sends: nothing leaves until tick 10, which then carries 3 for off
        // where tick 5 carried 2 for working. The state is thus read when the frame is sent.
        if (i == 6) sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
        tick();
        for (const auto& f : ProjectorSim::frames_of(prj->take(15))) sent.push_back({i, f[1]});
    }
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{5, 2}, {10, 3}}));
}

}  // namespace
