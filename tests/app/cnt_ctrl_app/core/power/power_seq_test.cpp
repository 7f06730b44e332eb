// The room's power-on and power-off sequences and the external power-off delay
// on the simulated board, the panel on a pseudo-terminal and the stepped tick.
#include "app/cnt_ctrl_app/core/power_seq.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "tests/app/cnt_ctrl_app/core/power/power_room_fixture.h"
#include "tests/support/source_files.h"

namespace {

// These tests drive the room's power-on and power-off through the same entry points and one-second
// tick as the manager, then read the result as panel frames, projector bytes, output levels and
// state getters. Each reader of frames or projector bytes empties its log, so a test drains what
// an earlier step left before checking the next one. Delays are measured by counting ticks, never
// by real time. The expected counts come from the fixture's reference configuration (3 s for
// outlet 0, 2 s for the lock) unless a test changes it first.
const char* const kPrjOpen = "02 50 4F 4E 03";
const char* const kPrjClose = "02 50 4F 46 03";
// Outlet 0 of board 0 and the decoder board's power.
constexpr int kOutlet0 = 11;
constexpr int kDecoder = 14;

std::string read_text(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so a missing golden file shows up as a
    // mismatch with the whole log.
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Compares a log with its golden file; CC_UPDATE_GOLDEN=1 rewrites it.
void expect_golden(const std::string& name, const std::string& log)
{
    const std::string path = std::string(POWER_GOLDEN_DIR) + "/" + name;
    // In update mode nothing is compared, so the test passes whatever the log holds and the
    // rewritten file has to be read by eye.
    if (golden_update_requested()) {
        std::ofstream(path) << log;
        return;
    }
    EXPECT_EQ(log, read_text(path)) << "golden file " << path;
}

class PowerSeqTest : public PowerRoomTest {
   protected:
    // The panel frames, the projector bytes, then the output changes, of one
    // step.
    std::string step_log(const char* title)
    {
        std::string log = std::string("# ") + title + "\n";
        // Panel, projector and outputs are drained one after the other, so the log keeps the order
        // within each group but not between the groups.
        for (const std::string& f : frames()) log += "panel " + f + "\n";
        const std::string p = prj_sent();
        if (!p.empty()) log += "projector " + p + "\n";
        for (const std::string& o : output_changes()) log += o + "\n";
        // Reading the output changes does not remove them. Without this clear each step would list
        // the changes of all steps before it.
        sim_board().clear_logs();
        return log;
    }

    // One sequence and the ticks after it.
    template <typename F>
    std::string sequence_log(const char* title, F run, int ticks)
    {
        run();
        // The direct effects of the call are logged before the first tick runs, which keeps them
        // apart from what the timers do later.
        std::string log = step_log(title);
        for (int i = 1; i <= ticks; ++i) {
            tick();
            log += step_log(("tick " + std::to_string(i)).c_str());
        }
        return log;
    }

    void power_on() { quiet(sys_ctrl_power_on); }
    void power_off() { quiet(sys_ctrl_power_off); }

    // Ticks until outlet 0 goes off; the tick on which it did, or 0.
    int ticks_until_outlet0_off(int limit)
    {
        // The level is read after each tick, so an outlet that was already off gives 1, and 0
        // means it stayed on for the whole limit.
        for (int i = 1; i <= limit; ++i) {
            tick();
            if (out(kOutlet0) == 0) return i;
        }
        return 0;
    }

    static int out(int index) { return sim_board().gpio_level(index); }
};

TEST_F(PowerSeqTest, GoldenPowerOnAndPowerOff)
{
    // The repeat count and interval must be set before power-on starts the projector.
    three_five_thirty();
    // Five ticks reach the first projector open, which leaves on tick 5.
    expect_golden("power_on.log", sequence_log(
                                      "power-on", [this] { power_on(); }, 5));
    // This continues in the room the first log left switched on. Three ticks are enough to reach
    // outlet 0 going off after its 3 s delay.
    expect_golden("power_off.log", sequence_log(
                                       "power-off", [this] { power_off(); }, 3));
}

TEST_F(PowerSeqTest, PowerOnSwitchesTheRoomOn)
{
    power_on();
    const auto f = frames();
    EXPECT_TRUE(has(f, "03 02 00 01")) << "power LED";
    EXPECT_TRUE(has(f, "03 02 35 00")) << "class-over LED off";
    // The last byte is the configured volume: 40 gives 0x28 on channel 00, and 30 gives 0x1E on
    // channel 01 in the next check.
    EXPECT_TRUE(has(f, "03 29 00 " + hex_of({static_cast<uint8_t>(sys_cfg_get_dft_audio_vol())})));
    EXPECT_TRUE(has(f, "03 29 01 " + hex_of({static_cast<uint8_t>(sys_cfg_get_dft_mic_vol())})));
    EXPECT_EQ(out(kDecoder), 1);
    EXPECT_EQ(out(kOutlet0), 1);
    EXPECT_EQ(sys_state_get_sys_power(), eOS_TRUE);
    EXPECT_EQ(sys_state_get_lock_state(), 1);
    // The lock timer is loaded from eleLockDelay, which the fixture sets to 2.
    EXPECT_EQ(cnt_mgmr().timers.ExtLockPwrTimer, 2u);
    EXPECT_EQ(cnt_mgmr().timers.gMicOpenDelayTime, 8u);
    EXPECT_EQ(sys_state_get_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OPENING);
    {
        auto acts = sys_state_get_rf_dev_cur_local_act();
        EXPECT_EQ((*acts)[0], 201);
    }
}

TEST_F(PowerSeqTest, ProjectorLinkageOpensAtTheConfiguredInterval)
{
    three_five_thirty();
    power_on();
    std::vector<int> opens;
    for (int i = 1; i <= 16; ++i) {
        tick();
        // The bytes of a tick must be exactly one open command to count; anything sent along with
        // it would make the comparison fail.
        if (prj_sent() == kPrjOpen) opens.push_back(i);
    }
    EXPECT_EQ(opens, (std::vector<int>{5, 10, 15}));
}

TEST_F(PowerSeqTest, PowerOffSwitchesAtOnceAndOutlet0AfterTheDelay)
{
    power_on();
    // Drops the power-on frames, which would otherwise be mixed with those of the power-off.
    frames();
    sim_board().clear_logs();
    power_off();
    const auto f = frames();
    EXPECT_TRUE(has(f, "03 02 00 03")) << "power LED";
    EXPECT_EQ(out(kDecoder), 0);
    // Only outlet 0 waits for the delay; the decoder and extended device 1 are already off at this
    // point.
    EXPECT_EQ(out(kOutlet0), 1);
    EXPECT_EQ(sys_state_get_extend_dev_power(1), eOS_FALSE);
    EXPECT_EQ(sys_state_get_sys_power(), eOS_FALSE);
    EXPECT_EQ(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_NONE);
    {
        auto acts = sys_state_get_rf_dev_cur_local_act();
        EXPECT_EQ((*acts)[0], 200);
    }
    // The limit of 10 leaves room to report a late switch-off by its tick; extPwrDelay of 3 must
    // give exactly 3.
    EXPECT_EQ(ticks_until_outlet0_off(10), 3);
    EXPECT_EQ(sys_state_get_extend_dev_power(0), eOS_FALSE);
}

TEST_F(PowerSeqTest, ExternalDelayOfZeroMeans120Seconds)
{
    // Replaces the fixture's 3 s before power-off loads the timer. A stored 0 is read as 120, not
    // as switching off at once.
    adv([](cnt_sys_adv_cfg& a) { a.extPwrDelay = 0; });
    power_on();
    power_off();
    EXPECT_EQ(ticks_until_outlet0_off(130), 120);
}

TEST_F(PowerSeqTest, PowerOnWithinTheDelayCancelsIt)
{
    power_on();
    power_off();
    // One of the three seconds passes, so the second power-on meets a delay that is really
    // running.
    tick();
    EXPECT_NE(cnt_mgmr().timers.ExtPwrOffTimer, 0u);
    power_on();
    EXPECT_EQ(cnt_mgmr().timers.ExtPwrOffTimer, 0u);
    // Six ticks are twice the delay; the 0 here means the outlet never went off.
    EXPECT_EQ(ticks_until_outlet0_off(6), 0);
    EXPECT_EQ(out(kOutlet0), 1);
}

TEST_F(PowerSeqTest, DelayEndingWhileOnAgainDoesNothing)
{
    // The state is built by hand because a real power-on would clear the timer, and the case of a
    // delay ending with the room on could not be reached.
    cnt_mgmr().timers.ExtPwrOffTimer = 1;
    sys_state_set_sys_power(eOS_TRUE);
    ext_pwr1_ctrl_on();
    EXPECT_EQ(ext_pwr_off_delay_time_proc(), eOS_FALSE);
    EXPECT_EQ(cnt_mgmr().timers.ExtPwrOffTimer, 0u);
    EXPECT_EQ(out(kOutlet0), 1);
}

TEST_F(PowerSeqTest, StartingTheDelayLeavesARunningOneAlone)
{
    // A value of 2 differs from the configured 3, so a restart would be visible. From 0 the same
    // call loads the full 3.
    cnt_mgmr().timers.ExtPwrOffTimer = 2;
    CntStartExtPwrOffDelayTimer();
    EXPECT_EQ(cnt_mgmr().timers.ExtPwrOffTimer, 2u);
    cnt_mgmr().timers.ExtPwrOffTimer = 0;
    CntStartExtPwrOffDelayTimer();
    EXPECT_EQ(cnt_mgmr().timers.ExtPwrOffTimer, 3u);
}

TEST_F(PowerSeqTest, SecondPowerOnOnlyRestartsTheClassOverAlarm)
{
    power_on();
    frames();
    sim_board().clear_logs();
    // These values differ from what the calls set: the alarm time must go from 7 to 60, while the
    // microphone delay must stay 0 instead of the 8 that a first power-on loads.
    cnt_mgmr().timers.gClassOverTime = 7;
    cnt_mgmr().timers.gMicOpenDelayTime = 0;
    sys_state_set_class_over_alarm_flag(1);
    power_on();
    EXPECT_EQ(frames(), (std::vector<std::string>{"02 48 00"}));
    EXPECT_TRUE(output_changes().empty());
    EXPECT_EQ(cnt_mgmr().timers.gClassOverTime, 60);
    EXPECT_EQ(cnt_mgmr().timers.gMicOpenDelayTime, 0u);
    EXPECT_EQ(sys_state_get_class_over_alarm_flag(), 0);
}

TEST_F(PowerSeqTest, PowerOffDuringABroadcastKeepsItsOutletAndAudio)
{
    power_on();
    // Broadcast audio is the mark that power-off looks at: extended device 1 stays on here, while
    // it goes off in an ordinary power-off.
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_BRDCST);
    power_off();
    EXPECT_EQ(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_BRDCST);
    EXPECT_EQ(sys_state_get_extend_dev_power(1), eOS_TRUE);
    // Power-on keeps the broadcast audio too.
    power_on();
    EXPECT_EQ(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_BRDCST);
}

TEST_F(PowerSeqTest, PowerOffWhileOffDoesNothing)
{
    power_off();
    EXPECT_TRUE(frames().empty());
    EXPECT_TRUE(output_changes().empty());
}

TEST_F(PowerSeqTest, ProjectorClosesFromTheTickOnlyOnceItWorked)
{
    three_five_thirty();
    for (eCntCtrlPrjPwrStat st : {eCNT_CTRL_PRJ_PWR_STAT_WORKING, eCNT_CTRL_PRJ_PWR_STAT_OFF}) {
        SCOPED_TRACE(st);
        power_on();
        // Drops the timers that power-on started, so that its open repeats do not mix with the
        // close being looked for. The projector state is then set by hand.
        cnt_mgmr_reset();
        sys_state_set_project_state(st);
        power_off();
        std::vector<int> closes;
        for (int i = 1; i <= 6; ++i) {
            tick();
            // Nothing is drained between power-off and tick 1, so a close sent by the power-off
            // call itself would be noted as tick 1. The expected 5 shows that it comes from the
            // tick.
            if (prj_sent() == kPrjClose) closes.push_back(i);
        }
        EXPECT_EQ(closes, st == eCNT_CTRL_PRJ_PWR_STAT_WORKING ? std::vector<int>{5} : std::vector<int>{});
    }
}

TEST_F(PowerSeqTest, LockStillOpeningClosesAtTheEndOfItsDelay)
{
    power_on();
    power_off();
    EXPECT_EQ(sys_state_get_lock_state(), 1);
    // The 2 s lock delay began with power-on and power-off does not cut it short, so the second
    // tick is the one that closes it.
    tick();
    tick();
    EXPECT_EQ(sys_state_get_lock_state(), 0);
}

TEST_F(PowerSeqTest, SmartClassKeyHonoursTheSystemEnable)
{
    central_ctrl_set_sys_enable_stat(0);
    // With the system disabled the key is refused as a whole: neither the room power nor the key
    // flag changes.
    EXPECT_EQ(proc_cnt_smart_class_pwr_on(), eOS_FALSE);
    EXPECT_EQ(sys_state_get_sys_power(), eOS_FALSE);
    EXPECT_EQ(sys_state_get_vx63_pwr_key_flag(), eOS_FALSE);
    central_ctrl_set_sys_enable_stat(1);
    quiet([] { proc_cnt_smart_class_pwr_on(); });
    EXPECT_EQ(sys_state_get_sys_power(), eOS_TRUE);
    EXPECT_EQ(sys_state_get_vx63_pwr_key_flag(), eOS_TRUE);
}

}  // namespace
