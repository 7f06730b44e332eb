/*
 * Drives the simulated board's inputs and checks which messages the GPIO poll posts and at which
 * poll. The fixture replaces the system clock with one it moves by hand: each step adds 10 ms,
 * polls once and drains the manager queue, so a message bears the time of the poll that sent it.
 * That makes the expected times exact, counted from the first poll that can see a new level, which
 * is now() + 10 when the level is driven. Two tests without the fixture check the board version
 * table and the debounce counter directly.
 */
#include <gtest/gtest.h>

#include "platform/sys/sys.h"
#include "tests/app/cnt_ctrl_app/devices/devices_fixture.h"

namespace {

// One posted message with the injected clock's time, not real time.
struct Seen {
    uint64_t ms;
    uint16_t type;
    std::vector<uint8_t> data;
};

// Polls at 10 ms steps of an injected clock, starting at 0 ms.
class GpioPoll : public testing::Test {
   protected:
    void SetUp() override
    {
        bring_up_board(root);
        open_manager_queue();
        // The queue is created once per process, so messages left by an earlier test would
        // otherwise be counted in this one.
        drain_messages();
        // Set before the poll state is initialised, so that state and polls work on the same
        // clock.
        sys_clock_set(&clock);
        CntGpioPollStateInit(&st);
        env.sysReady = eOS_TRUE;
        // In seconds: the broadcast test sees the loss 3020 ms after the signal goes.
        env.brdcstOffDelay = 3;
    }
    void TearDown() override
    {
        // The clock is a member of this fixture, so it must be taken out before the fixture is
        // destroyed.
        sys_clock_set(nullptr);
        CntSetBoardVersion(0);
    }

    void board(uint8_t version) { CntSetBoardVersion(version); }

    // Runs n polls; messages are stamped with the clock at the poll that sent them.
    void poll(int n)
    {
        testing::internal::CaptureStdout();
        for (int i = 0; i < n; ++i) {
            clock.advance_ms(10);
            CntGpioInputPoll(&st, &env);
            // Drained after each single poll; draining once after the loop would stamp all
            // messages with the last poll's time.
            for (auto& m : drain_messages()) {
                EXPECT_EQ(m.src, eMSG_SRC_TYPE_GPIO);
                seen.push_back({clock.mono_ms(), m.type, m.data});
            }
        }
        // Printed text gathers over the calls, so a test can look for a line from an earlier
        // poll() as well.
        out += testing::internal::GetCapturedStdout();
    }
    // A failed ASSERT here leaves only this helper; the test itself goes on.
    void drive(int input, int level) { ASSERT_EQ(sim_board().gpio_drive(input, level), 0); }
    uint64_t now() { return clock.mono_ms(); }

    TempBoardRoot root;
    ManualClock clock;
    tGpioPollState st;
    tGpioPollEnv env;
    std::vector<Seen> seen;
    std::string out;
};

// The four bytes of a number, most significant first, as messages carry it: 50 is 00 00 00 32.
const std::vector<uint8_t> be(uint32_t v)
{
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

}  // namespace

TEST(BoardType, AllSixteenVersionCodes)
{
    struct Row {
        eCntArchType type;
        bool vlan, sfp, qm74, newEnergy;
    };
    // The index is the version code. Codes 12 to 15 are expected to give the old type with all
    // four flags off.
    const Row rows[16] = {
        {CNT_ARCH_TYPE_OLD_VTX, 0, 0, 0, 0},     {CNT_ARCH_TYPE_QM_XX, 0, 0, 0, 0},
        {CNT_ARCH_TYPE_NEW_V25_VTX, 0, 0, 0, 0}, {CNT_ARCH_TYPE_ALL_IN_PC, 0, 0, 0, 0},
        {CNT_ARCH_TYPE_NEW_V30_VTX, 0, 0, 0, 0}, {CNT_ARCH_TYPE_ALL_IN_PC_V20, 0, 0, 0, 0},
        {CNT_ARCH_TYPE_NEW_V30_VTX, 1, 0, 0, 0}, {CNT_ARCH_TYPE_NEW_V30_VTX, 1, 1, 0, 0},
        {CNT_ARCH_TYPE_QM_XX, 0, 0, 1, 1},       {CNT_ARCH_TYPE_NEW_V30_VTX, 1, 1, 0, 1},
        {CNT_ARCH_TYPE_QM_XX, 0, 0, 0, 1},       {CNT_ARCH_TYPE_ALL_IN_PC_V20, 0, 0, 0, 1},
        {CNT_ARCH_TYPE_OLD_VTX, 0, 0, 0, 0},     {CNT_ARCH_TYPE_OLD_VTX, 0, 0, 0, 0},
        {CNT_ARCH_TYPE_OLD_VTX, 0, 0, 0, 0},     {CNT_ARCH_TYPE_OLD_VTX, 0, 0, 0, 0},
    };
    TempBoardRoot root;
    bring_up_board(root);
    // Inputs 25 to 28 carry the code with its lowest bit on 25: version 10, binary 1010, drives 26
    // and 28 high.
    for (int v = 0; v < 16; ++v) {
        // The version comes from the four version inputs.
        for (int bit = 0; bit < 4; ++bit) sim_board().gpio_drive(25 + bit, (v >> bit) & 1);
        ASSERT_EQ(CntReadBoardVersion(), v);
        CntSetBoardVersion(static_cast<uint8_t>(v));
        EXPECT_EQ(GetCntArchType(), rows[v].type) << "version " << v;
        EXPECT_EQ(IsCntSupportVlanCfg() == eOS_TRUE, rows[v].vlan) << "version " << v;
        EXPECT_EQ(IsCntSupportSfpPort() == eOS_TRUE, rows[v].sfp) << "version " << v;
        EXPECT_EQ(IsQm74DevType() == eOS_TRUE, rows[v].qm74) << "version " << v;
        EXPECT_EQ(IsNewEnergyStFlag() == eOS_TRUE, rows[v].newEnergy) << "version " << v;
    }
    CntSetBoardVersion(0);
}

TEST(Debounce, AcceptsOnTheThresholdPlusSecondPoll)
{
    tGpioDebounce d = {};
    int accepted = 0;
    for (int poll = 0; poll < 30 && !accepted; ++poll) {
        if (CntGpioDebounce(&d, 1, 20)) accepted = poll;
    }
    // Polls count from 0, so a threshold of 20 is met on the 23rd call, 22 steps after the first.
    // At 10 ms a step that is the 220 ms the lock test expects.
    EXPECT_EQ(accepted, 22);
    // A level already accepted is not reported again.
    for (int poll = 0; poll < 50; ++poll) EXPECT_EQ(CntGpioDebounce(&d, 1, 20), 0);
}

TEST_F(GpioPoll, LockHeldHighPostsAfterTheDebounceTimeAndShortPulsesNothing)
{
    board(4);
    poll(20);  // settle (the IP-reset key reads released)
    drive(20, 1);
    // Ten polls stay below the 23 that acceptance takes, so neither edge of this pulse may post
    // anything.
    poll(10);  // 100 ms pulse
    drive(20, 0);
    poll(50);
    EXPECT_TRUE(seen.empty());

    drive(20, 1);
    uint64_t t0 = now() + 10;  // the first poll that sees it
    poll(30);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, eSVC_MSG_TYPE_LOCK_STATE_LEVEL_HIGH);
    EXPECT_EQ(seen[0].ms - t0, 220u);
    EXPECT_NE(out.find("CntGpioProcTsInputCheck send eSVC_MSG_TYPE_LOCK_STATE_LEVEL_HIGH\n"), std::string::npos);
    drive(20, 0);
    poll(30);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].type, eSVC_MSG_TYPE_LOCK_STATE_LEVEL_LOW);

    // Board 3 has no lock input.
    seen.clear();
    board(3);
    drive(20, 1);
    poll(40);
    EXPECT_TRUE(seen.empty());
}

TEST_F(GpioPoll, BroadcastSignalLossWaitsTheTurnOffDelay)
{
    board(2);
    drive(18, 1);
    uint64_t t0 = now() + 10;
    poll(60);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, eSVC_MSG_TYPE_BRDCST_SIGNAL_DETCTED);
    // 52 steps of 10 ms, which is a count of 50 plus the two extra polls seen in the Debounce
    // test.
    EXPECT_EQ(seen[0].ms - t0, 520u);
    drive(18, 0);
    t0 = now() + 10;
    poll(400);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].type, eSVC_MSG_TYPE_BRDCST_SIGNAL_LOSS);
    // The 3 s turn-off delay is 300 polls, and the same two extra make 302 steps, or 3020 ms.
    EXPECT_EQ(seen[1].ms - t0, 3020u);
}

TEST_F(GpioPoll, IpResetKeyTestPressResetAndRelease)
{
    board(4);
    poll(20);
    // The key reads low while pressed.
    drive(24, 0);  // pressed
    uint64_t t0 = now() + 10;
    poll(600);  // 6 s
    drive(24, 1);
    uint64_t tRelease = now() + 10;
    poll(10);
    // One long press gives exactly three messages: the reset is not repeated though the key stays
    // down for almost another second. The press is reported after 110 ms, but the release at the
    // first poll that sees it.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].type, eSVC_MSG_TYPE_IP_RESET_TEST);
    EXPECT_EQ(seen[0].data, be(1));
    EXPECT_EQ(seen[0].ms - t0, 110u);
    EXPECT_EQ(seen[1].type, eSVC_MSG_TYPE_IP_RESET);
    EXPECT_EQ(seen[1].ms - t0, 5010u);
    EXPECT_EQ(seen[2].type, eSVC_MSG_TYPE_IP_RESET_TEST);
    EXPECT_EQ(seen[2].data, be(0));
    EXPECT_EQ(seen[2].ms, tRelease);
    EXPECT_NE(out.find("IP reset test key pressed"), std::string::npos);
    EXPECT_NE(out.find("CntGpioProcIpResetInputCheck send eSVC_MSG_TYPE_IP_RESET\n"), std::string::npos);
    EXPECT_NE(out.find("IP reset test key release"), std::string::npos);
}

TEST_F(GpioPoll, PowerPulsesReportEveryFiftyAndTheLampFollows)
{
    struct Case {
        uint8_t version;
        int input;
        uint16_t report;
        uint64_t lampOffAfterMs;
    };
    const Case cases[] = {
        {2, 23, eSVC_MSG_TYPE_PRJ_PWR_ST_REPORT, 5010},    // projector pulses
        {10, 21, eSVC_MSG_TYPE_CNT_PWR_ST_REPORT, 11010},  // qm board, new power sense
    };
    for (const auto& c : cases) {
        // Counters and levels from the previous case would shift this one's reports, so the poll
        // state starts afresh.
        CntGpioPollStateInit(&st);
        seen.clear();
        board(c.version);
        // 10 Hz for 10.5 s: 105 rising edges.
        uint64_t lastEdge = 0;
        for (int i = 0; i < 105; ++i) {
            drive(c.input, 1);
            lastEdge = now() + 10;
            poll(5);
            drive(c.input, 0);
            poll(5);
        }
        // 12 s without pulses, enough for the longer lamp-off time of 11010 ms.
        poll(1200);
        std::vector<Seen> reports, lamp;
        // Everything that is not the pulse report goes to lamp, so the size check on lamp also
        // catches unexpected messages.
        for (auto& s : seen) (s.type == c.report ? reports : lamp).push_back(s);
        // 105 edges give reports at the 50th and the 100th, 5 s apart at 10 Hz; the last five
        // edges give none.
        ASSERT_EQ(reports.size(), 2u) << int(c.version);
        EXPECT_EQ(reports[0].data, be(50));
        EXPECT_EQ(reports[1].ms - reports[0].ms, 5000u);
        ASSERT_EQ(lamp.size(), 2u) << int(c.version);
        EXPECT_EQ(lamp[0].type, eSVC_MSG_TYPE_PRJ_LAMP_ON);
        EXPECT_EQ(lamp[1].type, eSVC_MSG_TYPE_PRJ_LAMP_OFF);
        // Lamp off is timed from the last rising edge, not from the last report.
        EXPECT_EQ(lamp[1].ms - lastEdge, c.lampOffAfterMs) << int(c.version);
    }
}

TEST_F(GpioPoll, AudioSignalMessagesFollowTheSfpFlag)
{
    struct Case {
        uint8_t version;
        int input;
        uint16_t high, low;
    };
    // Versions 7 and 9 have the SFP flag and read the input the other way round: high means the
    // signal is lost. Versions 3 and 4 lack the flag, so high means it is there.
    const Case cases[] = {
        {3, 31, eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_EXIST, eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_LOST},
        {9, 31, eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_LOST, eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_EXIST},
        {4, 18, eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_EXIST, eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_LOST},
        {7, 18, eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_LOST, eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_EXIST},
    };
    for (const auto& c : cases) {
        CntGpioPollStateInit(&st);
        seen.clear();
        board(c.version);
        poll(20);
        drive(c.input, 1);
        poll(110);
        drive(c.input, 0);
        poll(110);
        ASSERT_EQ(seen.size(), 2u) << int(c.version);
        EXPECT_EQ(seen[0].type, c.high) << int(c.version);
        EXPECT_EQ(seen[1].type, c.low) << int(c.version);
    }
}

TEST_F(GpioPoll, LampLevelOnTheOldBoard)
{
    board(0);
    drive(19, 1);
    poll(110);
    drive(19, 0);
    poll(110);
    ASSERT_EQ(seen.size(), 2u);
    // On this board a high level means lamp off and a low level lamp on.
    EXPECT_EQ(seen[0].type, eSVC_MSG_TYPE_PRJ_LAMP_OFF);
    EXPECT_EQ(seen[1].type, eSVC_MSG_TYPE_PRJ_LAMP_ON);
}

TEST_F(GpioPoll, HotPlugEventsEveryHalfSecondAndNothingBeforeReady)
{
    board(4);
    CntSetHdmiHpdSt(eOS_TRUE);
    env.sysReady = eOS_FALSE;
    drive(20, 1);
    poll(100);
    EXPECT_TRUE(seen.empty());
    // Polls are still counted before the system is ready, but the lock input, held high for a full
    // second, posts nothing.
    EXPECT_EQ(st.timeCnt, 100u);
    env.sysReady = eOS_TRUE;
    // Lowered before polling goes on, so that the lock adds no message to the two hot-plug events
    // due in 1 s.
    drive(20, 0);
    poll(100);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, eSVC_MSG_TYPE_HDMI_HPD_EVENT);
    EXPECT_EQ(seen[1].ms - seen[0].ms, 500u);
}
