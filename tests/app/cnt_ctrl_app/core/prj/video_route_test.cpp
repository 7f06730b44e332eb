// Automatic source switching and the EDIDs offered on the HDMI switch.
#include "app/cnt_ctrl_app/core/video_route.h"

#include <string>

#include "app/cnt_ctrl_app/devices/ep9442.h"
#include "tests/app/cnt_ctrl_app/core/prj/prj_room_fixture.h"
#include "tests/sim/simboard/edid_image.h"

namespace {

// The tests put signals and displays on the simulated HDMI switch, step the tick and check which
// input is shown and which EDID is offered. A signal change has to last until the second tick
// before it switches the input, and a lock time can hold the switch back. Plugging in a display
// makes its EDID, or the default when it is not valid, the one offered to the source. The last
// group covers the second display and the waking of a silent source.
class AutoSwitchTest : public PrjRoomTest {
   protected:
    void SetUp() override
    {
        PrjRoomTest::SetUp();
        adv([](cnt_sys_adv_cfg& c) {
            c.autoChnSwitchF = 1;
            c.sameDispSwitchF = 0;
        });
        // All four ports start without signal, so the only changes a test sees are those it makes.
        for (int p = 0; p < 4; ++p) sim_board().hdmi_set_signal(p, 0);
    }

    // The board shows the PC, whose signal has been there long enough to be
    // adopted.
    void show_pc(uint8_t version, bool hpdPath)
    {
        CntSetBoardVersion(version);
        CntSetHdmiHpdSt(hpdPath ? eOS_TRUE : eOS_FALSE);
        sys_state_set_cur_proj(ePRJ_INPUT_TYPE_PC);
        sim_board().hdmi_set_signal(1, 1);
        // Three ticks let the PC signal settle. Otherwise its own arrival would be mixed with the
        // laptop change under test.
        for (int i = 0; i < 3; ++i) tick();
        ASSERT_EQ(sys_state_get_cur_proj(), ePRJ_INPUT_TYPE_PC);
    }

    // Input shown after each of n ticks.
    static std::string shown(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i) {
            tick();
            // The digits are the input numbers: 1 is the PC and 2 is the laptop, so "122" is a
            // switch on the second tick.
            s += std::to_string(static_cast<int>(sys_state_get_cur_proj()));
        }
        return s;
    }
};

struct BoardCase {
    uint8_t version;
    int laptopPort;
};

// Joins the auto-switch fixture with a board parameter, so one test body runs for every pairing of
// version and laptop port.
class AutoSwitchBoardTest : public AutoSwitchTest, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(AutoSwitchBoardTest, LaptopAppearingSwitchesOnTheSecondTickAndBack)
{
    show_pc(GetParam().version, false);
    sim_board().hdmi_set_signal(GetParam().laptopPort, 1);
    // One tick with a new signal is not enough, so a short flicker does not switch. Losing the
    // signal is treated the same way below.
    EXPECT_EQ(shown(3), "122");
    sim_board().hdmi_set_signal(GetParam().laptopPort, 0);
    EXPECT_EQ(shown(3), "211");
}

// Board 5 appears twice because its laptop may be on port 2 or port 0.
INSTANTIATE_TEST_SUITE_P(HdmiSwitchBoards, AutoSwitchBoardTest,
                         ::testing::Values(BoardCase{3, 2}, BoardCase{4, 0}, BoardCase{5, 2}, BoardCase{5, 0}),
                         [](const ::testing::TestParamInfo<BoardCase>& i) {
                             // Both values are in the name because test names must be unique, and
                             // board 5 alone would give the same name twice.
                             return "board" + std::to_string(i.param.version) + "_port" +
                                    std::to_string(i.param.laptopPort);
                         });

TEST_F(AutoSwitchTest, LaptopWinsOverPcOnTheSameTick)
{
    CntSetBoardVersion(3);
    sys_state_set_cur_proj(ePRJ_INPUT_TYPE_VEDIO);
    sys_state_set_def_av(eAV_SRC_PC);
    // Both signals appear before the same tick, so arrival order cannot decide between them.
    sim_board().hdmi_set_signal(1, 1);
    sim_board().hdmi_set_signal(2, 1);
    tick();
    tick();
    // Broadcast video stays; the default source follows the laptop.
    EXPECT_EQ(sys_state_get_cur_proj(), ePRJ_INPUT_TYPE_VEDIO);
    // The default began as PC, so the change shows that the laptop was preferred.
    EXPECT_EQ(sys_state_get_def_av(), eAV_SRC_LAPTOP);
}

TEST_F(AutoSwitchTest, NoSwitchWithinTheLockTimes)
{
    // An EDID change locks the switch for 15 ticks; the change seen
    // meanwhile is adopted without a switch.
    show_pc(4, true);
    sim_board().hdmi_set_signal(0, 1);
    EXPECT_EQ(shown(2), "12");
    EXPECT_EQ(cnt_mgmr().video.gCntHdmiSt.lockTime, 15);
    // The laptop goes away while the lock holds.
    sim_board().hdmi_set_signal(0, 0);
    // The lock of 15 has run out by the sixteenth tick and the laptop still stays, because its
    // loss was taken in during the lock and is no longer a change.
    EXPECT_EQ(shown(16), std::string(16, '2'));

    // The power-on switch delay.
    sys_state_set_cur_proj(ePRJ_INPUT_TYPE_PC);
    sim_board().hdmi_set_signal(1, 1);
    for (int i = 0; i < 3; ++i) tick();
    // Clears the EDID lock so that only the power-on delay of 5 can hold the switch.
    cnt_mgmr().video.gCntHdmiSt.lockTime = 0;
    SetHdmiAutoSwitchPwrLockTime(5);
    sim_board().hdmi_set_signal(0, 1);
    // Without the delay the switch would come on tick 2. Eight ticks also cover the three after
    // the delay, when the change is no longer new.
    EXPECT_EQ(shown(8), std::string(8, '1'));
}

TEST_F(AutoSwitchTest, DisabledSwitchDoesNothing)
{
    // Must follow the setup, which turns the automatic switch on.
    adv([](cnt_sys_adv_cfg& c) { c.autoChnSwitchF = 0; });
    show_pc(3, false);
    sim_board().hdmi_set_signal(2, 1);
    EXPECT_EQ(shown(4), "1111");
}

class EdidTest : public PrjRoomTest {
   protected:
    uint8_t def_[HDMI_EDID_LEN] = {};

    void SetUp() override
    {
        PrjRoomTest::SetUp();
        for (int code = 0; code < 7; ++code) {
            uint8_t img[HDMI_EDID_LEN];
            edid_make_image(code, true, img);
            // Each of the seven solutions gets two images, with and without audio, in the test's
            // own root.
            root_.write(hdmi_solution_file[code], std::string(img, img + HDMI_EDID_LEN));
            edid_make_image(code, false, img);
            root_.write(hdmi_no_audio_solution_file[code], std::string(img, img + HDMI_EDID_LEN));
        }
        CntSetBoardVersion(4);
        CntSetHdmiHpdSt(eOS_TRUE);
        sys_state_set_cur_proj(ePRJ_INPUT_TYPE_PC);
        // Taken after the files, the board version and the shown input are in place. It is the
        // image that the replacement test expects to find.
        ASSERT_EQ(GetDefHdmiEdidInfo(def_, ePRJ_INPUT_TYPE_PC), 0);
    }

    // A display with this EDID is plugged into the HDBaseT port.
    void plug_hdbt(const std::vector<uint8_t>& edid)
    {
        // The display must hold its EDID before the plug event, because handling the event decides
        // which EDID is offered.
        sim_board().display_set_edid(eCNT_DISP_PORT_TYPE_HDBT, edid);
        tDispPortSt rec = {};
        rec.dispPortSt = 1;
        rec.dispType = eCNT_DISP_PORT_TYPE_HDBT;
        quiet([&] { EXPECT_EQ(proc_cnt_hdmi_hpd_event(&rec), 0); });
    }
    static std::vector<uint8_t> display_edid(int code)
    {
        std::vector<uint8_t> e(HDMI_EDID_LEN);
        edid_make_image(code, true, e.data());
        return e;
    }
    static uint8_t valid_flag() { return sys_state_get_cnt_hdmi_hpd_st(eCNT_DISP_PORT_TYPE_HDBT)->validEdidB; }
};

TEST_F(EdidTest, GoodSumBadHeaderIsReplacedByTheDefault)
{
    std::vector<uint8_t> e = display_edid(3);
    // If the two images were equal, the later comparison could not tell a replacement from the
    // display's own EDID.
    ASSERT_NE(0, memcmp(e.data(), def_, HDMI_EDID_LEN));
    // Lowering one byte and raising the last by one keeps the sum at 0 modulo 256, so only the
    // header check can refuse this image.
    e[1] = 0xFE;  // header broken, sum kept
    e[127] = static_cast<uint8_t>(e[127] + 1);
    ASSERT_EQ(cnt_edid_sum(e.data()), 0);
    plug_hdbt(e);
    EXPECT_EQ(valid_flag(), 0);
    EXPECT_EQ(sim_board().hdmi_edid(1), std::vector<uint8_t>(def_, def_ + HDMI_EDID_LEN));
    // The lock starts even when the default is offered in place of the display's own EDID.
    EXPECT_EQ(cnt_mgmr().video.gCntHdmiSt.lockTime, 15);
}

TEST_F(EdidTest, ValidDisplayEdidIsOffered)
{
    const std::vector<uint8_t> e = display_edid(3);
    plug_hdbt(e);
    EXPECT_EQ(valid_flag(), 1);
    EXPECT_EQ(sim_board().hdmi_edid(1), e);
}

TEST_F(EdidTest, ValidityRule)
{
    std::vector<uint8_t> e = display_edid(0);
    EXPECT_TRUE(cnt_edid_is_valid(e.data(), e.size()));
    // One byte short of a 128-byte EDID block; the content is unchanged, so the length alone
    // decides.
    EXPECT_FALSE(cnt_edid_is_valid(e.data(), 127));
    EXPECT_FALSE(cnt_edid_is_valid(nullptr, 256));
    // Flipping the lowest bit changes the sum by one and leaves the header intact, so this is
    // refused by the sum alone.
    e[20] ^= 1;  // sum broken
    EXPECT_FALSE(cnt_edid_is_valid(e.data(), e.size()));
}

}  // namespace

namespace {

class MonitorTest : public PrjRoomTest {
   protected:
    static void class_type(uint8_t t)
    {
        // Works on a copy of the stored configuration, so saving it changes the class type and
        // nothing else.
        cnt_smart_class_cfg c = *sys_cfg_get_smart_class_cfg();
        c.clasType = t;
        save_smart_class_cfg(&c);
    }
};

TEST_F(MonitorTest, SecondDisplayInputAndItsLeds)
{
    CntSetBoardVersion(4);
    quiet([] { proc_sec_disp_input(ePRJ_INPUT_TYPE_LAPTOP); });
    EXPECT_EQ(sys_state_get_cur_cnt_mon(), ePRJ_INPUT_TYPE_LAPTOP);
    EXPECT_EQ(led(LED_SEC_DISP_LAPTOP), 1);
    // LED_MON is lit for VDP on the second display but not for the laptop.
    EXPECT_EQ(led(LED_MON), 0);
    quiet([] { proc_sec_disp_input(ePRJ_INPUT_TYPE_VDP); });
    EXPECT_EQ(led(LED_SEC_DISP_VDP), 1);
    EXPECT_EQ(led(LED_SEC_DISP_LAPTOP), 0);
    EXPECT_EQ(led(LED_MON), 1);

    // The re-apply takes PC and VDP only.
    sys_state_set_cur_cnt_mon(ePRJ_INPUT_TYPE_LAPTOP);
    testing::internal::CaptureStdout();
    // The laptop can be chosen on the second display, but re-applying it is refused; the 2 in the
    // message is its input number.
    cnt_mon_ctrl_set_input();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:  Monitor input is error 2 \n");

    // No second display on board 3, nor with the room off.
    CntSetBoardVersion(3);
    // PC differs from the stored laptop, so an accepted request would be visible in the next
    // check.
    quiet([] { proc_sec_disp_input(ePRJ_INPUT_TYPE_PC); });
    EXPECT_EQ(sys_state_get_cur_cnt_mon(), ePRJ_INPUT_TYPE_LAPTOP);
    // Back on a board that has a second display, so that only the room power can refuse the
    // request.
    CntSetBoardVersion(4);
    sys_state_set_sys_power(eOS_FALSE);
    quiet([] { proc_sec_disp_input(ePRJ_INPUT_TYPE_PC); });
    EXPECT_EQ(sys_state_get_cur_cnt_mon(), ePRJ_INPUT_TYPE_LAPTOP);
}

TEST_F(MonitorTest, SameDisplayKeyTogglesAndRestores)
{
    CntSetBoardVersion(4);
    class_type(eCLASS_TYPE_MULTI_SCREENS_CLASS);
    sys_state_set_cur_proj(ePRJ_INPUT_TYPE_PC);
    // The two displays start on different sources. The first press copies PC to the second display
    // and the second press brings back VDP, which must have been remembered.
    sys_state_set_cur_cnt_mon(ePRJ_INPUT_TYPE_VDP);
    sys_state_set_multi_sceen_class_same_disp_flag(eOS_FALSE);
    quiet(proc_cnt_multi_scn_witch);
    EXPECT_EQ(sys_state_get_multi_sceen_class_same_disp_flag(), eOS_TRUE);
    EXPECT_EQ(sys_state_get_cur_cnt_mon(), ePRJ_INPUT_TYPE_PC);
    EXPECT_EQ(led(LED_SAME_DISP), 1);
    quiet(proc_cnt_multi_scn_witch);
    EXPECT_EQ(sys_state_get_multi_sceen_class_same_disp_flag(), eOS_FALSE);
    EXPECT_EQ(sys_state_get_cur_cnt_mon(), ePRJ_INPUT_TYPE_VDP);
    EXPECT_EQ(led(LED_SAME_DISP), 0);

    // In a common class the key does nothing, so the flag stays false instead of toggling on
    // again.
    class_type(eCLASS_TYPE_COMMON_CLASS);
    quiet(proc_cnt_multi_scn_witch);
    EXPECT_EQ(sys_state_get_multi_sceen_class_same_disp_flag(), eOS_FALSE);
}

// A shown source without signal is woken by a hot-plug drop every fifth tick;
// the line comes back with the output on the next tick.
TEST_F(MonitorTest, SilentSourceIsWokenEveryFifthTick)
{
    CntSetBoardVersion(4);
    CntSetHdmiHpdSt(eOS_TRUE);
    for (int p = 0; p < 4; ++p) sim_board().hdmi_set_signal(p, 0);
    sys_state_set_cur_proj(ePRJ_INPUT_TYPE_LAPTOP);
    // This tick counts towards the five, so the first drop falls on the fourth tick of the loop
    // below.
    tick();
    proj_video_channel_switch_time_proc();  // lines up
    const int pin = sim_gpio_pin(eGPIO_OUT_TYPE_PROJ_VGA_SEL_1);
    std::string levels;
    for (int i = 0; i < 11; ++i) {
        tick();
        levels += std::to_string(sim_board().pin_level(pin));
    }
    // The zeros are at ticks 4 and 9 of the loop, five apart, and each lasts a single tick.
    EXPECT_EQ(levels, "11101111011");
}

}  // namespace
