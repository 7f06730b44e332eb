// The motor screen's relays and the projector input selection.
#include <algorithm>

#include "app/cnt_ctrl_app/core/prj_input.h"
#include "app/cnt_ctrl_app/core/prj_power.h"
#include "app/cnt_ctrl_app/core/screen_ctrl.h"
#include "tests/app/cnt_ctrl_app/core/prj/prj_room_fixture.h"

namespace {

// The tests here work the motor screen through its relay outputs and the projector input choice
// through the bytes on the projector port. A screen command switches a relay and starts a timer
// that the tick runs down to the stop. An input choice goes through the configured channel map to
// a command slot, and is sent only while the projector is working. Current input, audio source and
// LEDs are checked apart from the bytes because they also change when nothing is sent.
class ScreenTest : public PrjRoomTest {
   protected:
    void SetUp() override
    {
        PrjRoomTest::SetUp();
        cnt_power_interface_cfg p{0, ePOWER_INTERFACE_SCREEN, 0};
        save_power_interface_cfg(&p);
        first_prj([](cnt_projector_cfg& c) { c.screen_scroll_time = 10; });
        // The stop comes before the clear because the replay below assumes that both relays start
        // off; changes made during setup must not be part of the history.
        scrn_ctrl_auto_scroll_stop();
        sim_board().clear_logs();
    }

    // Replays both relays' changes in board order; false if ever both on.
    static bool relays_never_both_on()
    {
        struct Ev {
            uint64_t seq;
            int relay;
            int level;
        };
        std::vector<Ev> evs;
        for (int r : {eGPIO_OUT_TYPE_SCR_UP, eGPIO_OUT_TYPE_SCR_DOWN}) {
            for (const SimPinChange& c : sim_board().pin_history(sim_gpio_pin(r))) evs.push_back({c.seq, r, c.level});
        }
        // Each relay has its own history, so the board-wide sequence number is needed to see how
        // the two interleave.
        std::sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) { return a.seq < b.seq; });
        int up = 0, down = 0;
        for (const Ev& e : evs) {
            (e.relay == eGPIO_OUT_TYPE_SCR_UP ? up : down) = e.level;
            // Checked after every change, so even a brief overlap is found that reading the final
            // levels would miss.
            if (up == 1 && down == 1) return false;
        }
        return true;
    }
    static int relay(int r) { return sim_board().gpio_level(r); }
};

TEST_F(ScreenTest, ReversalsNeverDriveBothRelays)
{
    // Covers reversals both ways, the same direction twice, and a start after a stop. The last
    // step is down, which the checks after the loop rely on.
    const std::vector<void (*)()> steps = {
        scrn_ctrl_auto_scroll_down, scrn_ctrl_auto_scroll_up,   scrn_ctrl_auto_scroll_down, scrn_ctrl_auto_scroll_down,
        scrn_ctrl_auto_scroll_up,   scrn_ctrl_auto_scroll_stop, scrn_ctrl_auto_scroll_up,   scrn_ctrl_auto_scroll_down};
    for (auto step : steps) {
        // Two ticks are fewer than the scroll time of 10, so the next command meets a screen that
        // is still moving, except after the stop.
        step();
        tick();
        tick();
    }
    EXPECT_TRUE(relays_never_both_on());
    EXPECT_EQ(relay(eGPIO_OUT_TYPE_SCR_DOWN), 1);
    EXPECT_EQ(sys_state_get_screen_state(), eSCR_SCROLL_STAT_DOWN);
    EXPECT_EQ(led(LED_SCR_DOWN), 1);
    EXPECT_EQ(led(LED_SCR_UP), 0);
    // The reversal restarted the full scroll time: 8 more ticks to the stop.
    for (int i = 0; i < 7; ++i) tick();
    // Two ticks in the loop and seven here make nine of ten, so the relay must still be on; the
    // next tick ends the movement.
    EXPECT_EQ(relay(eGPIO_OUT_TYPE_SCR_DOWN), 1);
    tick();
    EXPECT_EQ(relay(eGPIO_OUT_TYPE_SCR_DOWN), 0);
    EXPECT_EQ(sys_state_get_screen_state(), eSCR_SCROLL_STAT_IDLE);
    EXPECT_EQ(led(LED_SCR_DOWN), 0);
    EXPECT_TRUE(relays_never_both_on());
}

TEST_F(ScreenTest, ZeroScrollTimeIsAStop)
{
    // Starts a movement first, so that the zero time has a running relay and timer to stop.
    scrn_ctrl_auto_scroll_down();
    first_prj([](cnt_projector_cfg& c) { c.screen_scroll_time = 0; });
    scrn_ctrl_auto_scroll_up();
    EXPECT_EQ(relay(eGPIO_OUT_TYPE_SCR_UP), 0);
    EXPECT_EQ(relay(eGPIO_OUT_TYPE_SCR_DOWN), 0);
    EXPECT_EQ(sys_state_get_screen_state(), eSCR_SCROLL_STAT_IDLE);
    EXPECT_EQ(cnt_mgmr().timers.ScrnTimer, 0u);
    EXPECT_EQ(led(LED_SCR_UP), 0);
}

// The screen rolls down with the opening projector and up with the closing one.
TEST_F(ScreenTest, RollsWithTheProjector)
{
    three_five_thirty();
    first_prj([](cnt_projector_cfg& c) { c.screen_scroll_time = 10; });
    quiet(proj_ctrl_power_on);
    EXPECT_EQ(sys_state_get_screen_state(), eSCR_SCROLL_STAT_DOWN);
    // A close is refused while the projector is still opening, so the working state is set by
    // hand.
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
    quiet(proj_ctrl_power_off);
    EXPECT_EQ(sys_state_get_screen_state(), eSCR_SCROLL_STAT_UP);
    // The roll-up follows the roll-down with no tick between, the tightest reversal for the
    // relays.
    EXPECT_TRUE(relays_never_both_on());
}

class InputTest : public PrjRoomTest {
   protected:
    void SetUp() override
    {
        PrjRoomTest::SetUp();
        // The entries are zero-based slots: the laptop's entry is 3 and becomes channel 4, VDP's
        // is 1 and becomes channel 2.
        first_prj([](cnt_projector_cfg& c) { c.serial_chnn = {0, 3, 1, 2}; });
    }
};

TEST_F(InputTest, ChannelMapPicksTheSlot)
{
    struct Case {
        int input;
        int chn;
    } cases[] = {{ePRJ_INPUT_TYPE_NONE, ePRJ_CMD_CHNN1},   {ePRJ_INPUT_TYPE_PC, ePRJ_CMD_CHNN1},
                 {ePRJ_INPUT_TYPE_LAPTOP, ePRJ_CMD_CHNN4}, {ePRJ_INPUT_TYPE_VDP, ePRJ_CMD_CHNN2},
                 {ePRJ_INPUT_TYPE_VEDIO, ePRJ_CMD_CHNN3},  {ePRJ_INPUT_TYPE_MAINBOARD_VGA, ePRJ_CMD_CHNN1}};
    // With no input, or with the mainboard VGA, the result is channel 1, the same as for PC.
    for (const Case& c : cases) EXPECT_EQ(cnt_get_prj_input_channel(ePRJ_TYPE_PRIMARY, c.input), c.chn) << c.input;
}

// A choice sends the mapped slot to a working projector only, and routes the
// video and the audio either way.
TEST_F(InputTest, ChoiceSendsTheMappedSlotToWorkingProjectorsOnly)
{
    quiet([] { proj_ctrl_select_def_input(ePRJ_INPUT_TYPE_LAPTOP); });
    // The projector is off, so no bytes leave, yet the choice is stored and shown.
    EXPECT_TRUE(prj->take().empty());
    EXPECT_EQ(sys_state_get_cur_proj(), ePRJ_INPUT_TYPE_LAPTOP);
    EXPECT_EQ(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_LAPTOP);
    EXPECT_EQ(led(LED_LAPTOP), 1);

    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
    // Selecting the laptop again still sends its slot although it is already the current input.
    // The set call below skips a repeat, except for the broadcast channel.
    quiet([] { proj_ctrl_select_def_input(ePRJ_INPUT_TYPE_LAPTOP); });
    EXPECT_EQ(ProjectorSim::hex(prj->take()), "C4");
    quiet([] { proj_ctrl_set_input(ePRJ_INPUT_TYPE_LAPTOP); });  // already shown: nothing
    EXPECT_TRUE(prj->take().empty());
    quiet([] { proj_ctrl_set_input(ePRJ_INPUT_TYPE_VDP); });
    EXPECT_EQ(ProjectorSim::hex(prj->take()), "C2");
    EXPECT_EQ(led(LED_VDP), 1);
    EXPECT_EQ(led(LED_LAPTOP), 0);
    quiet([] { proj_ctrl_set_input(ePRJ_INPUT_TYPE_VEDIO); });
    EXPECT_EQ(ProjectorSim::hex(prj->take()), "C3");
    quiet([] { proj_ctrl_set_input(ePRJ_INPUT_TYPE_VEDIO); });  // re-sends the broadcast channel
    EXPECT_EQ(ProjectorSim::hex(prj->take()), "C3");
    // The default source stays VDP: showing the broadcast channel does not make it the default.
    EXPECT_EQ(sys_state_get_def_av(), eAV_SRC_VDP);

    // Closing counts as not working, so even the forced choice sends nothing and only changes the
    // stored input.
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_CLOSING);
    quiet([] { proj_ctrl_force_def_input(ePRJ_INPUT_TYPE_PC); });
    EXPECT_TRUE(prj->take().empty());
    EXPECT_EQ(sys_state_get_cur_proj(), ePRJ_INPUT_TYPE_PC);
}

TEST_F(InputTest, BadInputIsRejected)
{
    testing::internal::CaptureStdout();
    // 7 is refused before anything is stored: the message names it and the current input stays as
    // it was.
    proj_ctrl_select_def_input(7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error:  proj_ctrl_select_def_input->Proj input is error inputType:7 \n");
    EXPECT_EQ(sys_state_get_cur_proj(), ePRJ_INPUT_TYPE_NONE);
}

}  // namespace
