// PC control with a stepped one-second tick: the linked PC's wake-on-LAN
// repeats and wait (the wake-on-LAN program is a stub that logs its
// argument), and the built-in PC's button presses seen on the board.
#include <fstream>

#include "app/cnt_ctrl_app/core/pc_ctrl.h"
#include "app/cnt_ctrl_app/core/tick_handler.h"
#include "app/cnt_ctrl_app/store/pc_link_addr.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/mgmr_fixture.h"

namespace {

// Drives the manager's PC control one simulated second at a time and checks when it wakes or
// presses a PC. post() hands a message to the dispatcher, and tick() calls the timer handler
// directly, so 160 seconds pass without waiting. The linked-PC tests read the stub's wol.log, the
// built-in-PC tests read the pin levels and history of the simulated board, and LED calls come
// from mgmr_calls(). A test picks the board version and sets the room power and PC settings before
// its first post() or tick(), since the reactions depend on them.
constexpr uint8_t kV30Board = CNT_ARCH_TYPE_NEW_V30_VTX;
constexpr uint8_t kAllInPcBoard = CNT_ARCH_TYPE_ALL_IN_PC;

class PcCtrlTest : public MgmrTest {
   protected:
    void SetUp() override
    {
        MgmrTest::SetUp();
        // The stub adds a line holding its first argument on every run, which wol_runs() counts
        // later. Mode 0755 makes it executable; without that no run would leave a line.
        root_.write("/opt/smp86xx/usr/bin/wol", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$BOARD_ROOT/wol.log\"\n", 0755);
        central_ctrl_set_sys_enable_stat(1);
        central_ctrl_cfg cfg = sys_cfg_get_sys_cfg_copy();
        // The bit is ORed into a copy of the current configuration and the whole copy is stored,
        // so the other settings keep their values.
        cfg.external_amp_cfg |= 0x20;  // PC linkage on
        set_sys_cfg(&cfg);
        // Status input and button output both start at 0, so a later level of 1 comes from the
        // test's own drive or from the code under test.
        sim_board().gpio_drive(eGPIO_INOUT_TYPE_PC_PWR_ST, 0);
        SetCntGpioOut(eGPIO_OUT_TYPE_EXT_PC_PWR, 0);
    }
    void TearDown() override
    {
        sim_board().gpio_drive(eGPIO_INOUT_TYPE_PC_PWR_ST, 0);
        MgmrTest::TearDown();
    }

    static void linked_pc()
    {
        pclink_cfg p{};
        std::strcpy(p.ip, "192.168.1.20");
        std::strcpy(p.mac, "00:11:22:33:44:55");
        p.linkage = 1;
        save_linkage_pc_cfg(&p);
    }
    // Counts lines equal to the MAC that linked_pc() saves, so a run with another argument does
    // not count. Before the first run there is no log; getline then fails at once and the result
    // is 0.
    int wol_runs() const
    {
        std::ifstream f(root_.at("/wol.log"));
        std::string line;
        int n = 0;
        while (std::getline(f, line)) n += line == "00:11:22:33:44:55" ? 1 : 0;
        return n;
    }
    void post(uint16_t type, const std::vector<uint8_t>& data = {})
    {
        OwnedMsg m(type, eMSG_SRC_TYPE_MQTT, data);
        testing::internal::CaptureStdout();
        CntCtrlRcvMsgProc(m.msg);
        testing::internal::GetCapturedStdout();
    }
    static void tick()
    {
        testing::internal::CaptureStdout();
        sys_ctrl_timer_handler();
        testing::internal::GetCapturedStdout();
    }
    // Ticks from..to; the ticks on which the wake-on-LAN program ran.
    std::vector<int> ticks_with_wol(int from, int to)
    {
        std::vector<int> at;
        for (int s = from; s <= to; ++s) {
            // The log is read right before and right after the tick, so the stub must have written
            // its line by the time the handler returns. Two runs within one tick would still give
            // one entry.
            const int before = wol_runs();
            tick();
            if (wol_runs() != before) at.push_back(s);
        }
        return at;
    }
    // Presses of the built-in PC's button so far (the output going to 1).
    static int presses()
    {
        int n = 0;
        // A change to 1 adds one and a change to 0 adds nothing, so the sum of the levels is the
        // number of presses.
        for (const SimPinChange& c : sim_board().pin_history(sim_gpio_pin(eGPIO_OUT_TYPE_EXT_PC_PWR))) n += c.level;
        return n;
    }
    static int count(const std::string& call)
    {
        const auto& c = mgmr_calls();
        return static_cast<int>(std::count(c.begin(), c.end(), call));
    }
};

std::vector<int> every_5(int from, int to)
{
    std::vector<int> v;
    // The end is included when it falls on the step: every_5(5, 115) gives 23 values, 5 to 115.
    for (int s = from; s <= to; s += 5) v.push_back(s);
    return v;
}

TEST_F(PcCtrlTest, ServerOnWakesASilentPcEveryFiveSecondsThenGivesUp)
{
    CntSetBoardVersion(kV30Board);
    linked_pc();
    sys_state_set_sys_power(eOS_TRUE);
    // The first packet goes out while the message is handled, before any tick, so the repeats
    // counted below start at 5 and not at 0.
    post(eSVC_MSG_TYPE_PC_PWR_CTRL, {1});
    EXPECT_EQ(wol_runs(), 1);
    EXPECT_EQ(count("CntCtrlSetLed(2,2)"), 1);
    EXPECT_EQ(count("CntCtrlSetLed(22,2)"), 1);
    EXPECT_EQ(cnt_mgmr().gPcPwrStat, eCNT_CTRL_PC_PWR_STAT_OPENING);

    EXPECT_EQ(ticks_with_wol(1, 119), every_5(5, 115));
    EXPECT_EQ(count("CntCtrlSetLed(2,0)"), 0);
    // Drops the calls made so far, so the LED counts below belong to tick 120 alone.
    mgmr_calls().clear();
    // At 120 the last repeat, then the wait ends: LEDs off, state OFF.
    EXPECT_EQ(ticks_with_wol(120, 120), std::vector<int>{120});
    EXPECT_EQ(count("CntCtrlSetLed(2,0)"), 1);
    EXPECT_EQ(count("CntCtrlSetLed(22,0)"), 1);
    EXPECT_EQ(cnt_mgmr().gPcPwrStat, eCNT_CTRL_PC_PWR_STAT_OFF);
    EXPECT_EQ(sys_state_get_cnt_local_pc_state(), eCNT_CTRL_PC_PWR_STAT_OFF);
    // The repeat armed at 120 is the last one.
    const std::vector<int> late = ticks_with_wol(121, 160);
    // Either no run or a single one at 125 passes; a second run, or one at another tick, fails.
    EXPECT_TRUE(late.empty() || late == std::vector<int>{125});
}

TEST_F(PcCtrlTest, HeartbeatStopsTheRepeats)
{
    CntSetBoardVersion(kV30Board);
    linked_pc();
    sys_state_set_sys_power(eOS_TRUE);
    post(eSVC_MSG_TYPE_PC_PWR_CTRL, {1});
    // Stopping at 32 puts the heartbeat between two repeats, after the one at 30 and before the
    // one due at 35.
    EXPECT_EQ(ticks_with_wol(1, 32), every_5(5, 30));
    post(eSVC_MSG_TYPE_LINK_PC_ONLINE);
    EXPECT_EQ(cnt_mgmr().gPcPwrStat, eCNT_CTRL_PC_PWR_STAT_WORKING);
    EXPECT_EQ(sys_state_get_cnt_local_pc_state(), eCNT_CTRL_PC_PWR_STAT_WORKING);
    // The repeat armed at 30 still goes at 35; none after.
    EXPECT_EQ(ticks_with_wol(33, 130), std::vector<int>{35});
    EXPECT_EQ(cnt_mgmr().gPcPwrStat, eCNT_CTRL_PC_PWR_STAT_WORKING);
}

TEST_F(PcCtrlTest, PcKeyTwiceWhileStartingSendsTwoPacketsAndSetsTheLedsOnce)
{
    CntSetBoardVersion(kV30Board);
    linked_pc();
    sys_state_set_sys_power(eOS_TRUE);
    post(eSVC_MSG_TYPE_PRJ_MEDIA_SELECT_VEDIO);
    // The second key press sends its own packet but must not repeat the LED calls, so the runs
    // reach 2 while both LED counts stay at 1.
    post(eSVC_MSG_TYPE_PRJ_MEDIA_SELECT_VEDIO);
    EXPECT_EQ(wol_runs(), 2);
    EXPECT_EQ(count("CntCtrlSetLed(2,2)"), 1);
    EXPECT_EQ(count("CntCtrlSetLed(22,2)"), 1);
    // No tick has run since the key presses, so the flash timer still holds its full starting
    // value.
    EXPECT_EQ(cnt_mgmr().timers.gPcLedFlashTimer, PC_LED_FLASH_S);
    // With the room off the key does nothing.
    sys_state_set_sys_power(eOS_FALSE);
    post(eSVC_MSG_TYPE_PRJ_MEDIA_SELECT_VEDIO);
    EXPECT_EQ(wol_runs(), 2);
}

TEST_F(PcCtrlTest, BuiltInPcLeftOnAfterPowerOffIsHeldOffEverySixtySeconds)
{
    CntSetBoardVersion(kAllInPcBoard);
    sys_state_set_sys_power(eOS_FALSE);
    sim_board().gpio_drive(eGPIO_INOUT_TYPE_PC_PWR_ST, 1);
    cnt_mgmr().timers.AllInPcPwrOffChkTimer = 60;  // as the power-off left it
    const int base = presses();
    std::vector<int> pressedAt;
    std::vector<int> releasedAt;
    for (int s = 1; s <= 140; ++s) {
        // The output is sampled on both sides of the tick, so each edge is booked to the second
        // that caused it.
        const int level = sim_board().gpio_level(eGPIO_OUT_TYPE_EXT_PC_PWR);
        tick();
        const int now = sim_board().gpio_level(eGPIO_OUT_TYPE_EXT_PC_PWR);
        if (now && !level) pressedAt.push_back(s);
        if (!now && level) releasedAt.push_back(s);
    }
    // The status input stays at 1 throughout, so the cycle repeats: pressed at 60, released 15
    // seconds later at 75, pressed again 60 seconds after the first press, released at 135.
    EXPECT_EQ(pressedAt, (std::vector<int>{60, 120}));
    EXPECT_EQ(releasedAt, (std::vector<int>{75, 135}));
    // The pin history also holds pulses shorter than a tick, which the sampling above would miss,
    // so this rules out extra presses.
    EXPECT_EQ(presses() - base, 2);
}

TEST_F(PcCtrlTest, BuiltInPcWithoutPictureIsRestartedThenPressedAgain)
{
    CntSetBoardVersion(kAllInPcBoard);
    sys_state_set_sys_power(eOS_TRUE);
    sys_state_set_pc_link_try_open_pwr_flag(1);
    cnt_mgmr().timers.AllInPcPwrOnChkTimer = 20;  // as the power-on left it
    sim_board().gpio_drive(eGPIO_INOUT_TYPE_PC_PWR_ST, 1);
    int heldFrom = 0;
    int releasedAt = 0;
    int pressedAgainAt = 0;
    for (int s = 1; s <= 45; ++s) {
        const int before = presses();
        const int level = sim_board().gpio_level(eGPIO_OUT_TYPE_EXT_PC_PWR);
        tick();
        // The first new press fills heldFrom and the next fills pressedAgainAt; zero means not
        // seen yet, which works because ticks count from 1.
        if (presses() != before && heldFrom == 0) {
            heldFrom = s;
        } else if (presses() != before && pressedAgainAt == 0) {
            pressedAgainAt = s;
        }
        if (level && !sim_board().gpio_level(eGPIO_OUT_TYPE_EXT_PC_PWR) && releasedAt == 0) {
            releasedAt = s;
            // The test plays the PC here: nothing else in it lowers the status input when the long
            // press ends.
            sim_board().gpio_drive(eGPIO_INOUT_TYPE_PC_PWR_ST, 0);  // the hold forced it off
        }
    }
    EXPECT_EQ(heldFrom, 20);
    // The hold lasts 12 seconds, from 20 to 32, and the new press follows 3 seconds after the
    // release.
    EXPECT_EQ(releasedAt, 32);
    EXPECT_EQ(pressedAgainAt, 35);
    // Ten ticks, 36 to 45, have run since the timer was set to 40, which leaves 30.
    EXPECT_EQ(cnt_mgmr().timers.AllInPcPwrOnChkTimer, 30u);  // 40 from 35
}

TEST_F(PcCtrlTest, ServerOnWithThePcAlreadyOnOrTheRoomOffDoesNothing)
{
    CntSetBoardVersion(kV30Board);
    linked_pc();
    sys_state_set_sys_power(eOS_FALSE);
    // Two refusals share one test: this post meets a room that is off, the later one a room that
    // is on with its PC already working. Neither may run the stub or record a call.
    post(eSVC_MSG_TYPE_PC_PWR_CTRL, {1});
    sys_state_set_sys_power(eOS_TRUE);
    sys_state_set_cnt_local_pc_state(eCNT_CTRL_PC_PWR_STAT_WORKING);
    post(eSVC_MSG_TYPE_PC_PWR_CTRL, {1});
    EXPECT_EQ(wol_runs(), 0);
    EXPECT_EQ(mgmr_calls_joined(), "");
}

TEST_F(PcCtrlTest, OfflinePcDropsTheAddressItReported)
{
    CntSetBoardVersion(kV30Board);
    linked_pc();
    sys_state_set_sys_power(eOS_TRUE);
    sys_cfg_set_pc_linkage_ip("10.0.0.9");
    post(eSVC_MSG_TYPE_LINK_PC_ONLINE);
    post(eSVC_MSG_TYPE_LINK_PC_OFFLINE);
    // The address expected back is the one linked_pc() saved, not the one set just before the PC
    // came online.
    EXPECT_STREQ(sys_cfg_get_pc_linkage_cfg()->ip, "192.168.1.20");
    EXPECT_EQ(cnt_mgmr().gPcPwrStat, eCNT_CTRL_PC_PWR_STAT_OFF);
    EXPECT_EQ(count("CntCtrlSetLed(22,0)"), 1);
}

}  // namespace
