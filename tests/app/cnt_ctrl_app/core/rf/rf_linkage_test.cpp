// RF linkage with the room power and its delays, the projector, the smart
// class's LCD screens, the I/O-input detectors and the panel time
// calibration, on a stepped one-second tick.
#include "app/cnt_ctrl_app/core/power_seq.h"
#include "tests/app/cnt_ctrl_app/core/rf/rf_fixture.h"

namespace {

// Tests choose linked devices by bit maps in the configuration, trigger a power, projector or
// input change, step the tick and read the action entries. SetUp hooks proc_rf_dev_linkage into
// the manager and seeds ids 5 to 8 with 0xC0, so the result can be read off directly: 0xC9 is on,
// 0xC8 is off and 0xC0 is untouched. Delays count down in the manager's per-device timers, one
// step per tick(). Power changes go through quiet(), which keeps their standard output in out_.
class RfLinkageTest : public RfTest {
   protected:
    void SetUp() override
    {
        RfTest::SetUp();
        cnt_mgmr().procs.proc_rf_dev_linkage = proc_rf_dev_linkage;
        for (uint8_t id : {5, 6, 7, 8}) sys_state_set_rf_dev_cur_local_act(id, 0xC0);
    }
    void TearDown() override
    {
        // The manual clock is a local of its test and no longer exists here, so the pointer is
        // dropped before the base teardown runs.
        sys_clock_set(nullptr);
        RfTest::TearDown();
    }
    void power_on()
    {
        quiet([] { sys_ctrl_power_on(); });
    }
    void power_off()
    {
        quiet([] { sys_ctrl_power_off(); });
    }
    template <typename F>
    void quiet(F f)
    {
        // GoogleTest allows one stdout capture at a time, so f must not call tick(), post() or
        // quiet() itself.
        testing::internal::CaptureStdout();
        f();
        out_ += testing::internal::GetCapturedStdout();
    }
    // Ids 8 (and 9) drive the smart class's LCD screens.
    static void smart_class_lcd_ids(uint16_t map)
    {
        cnt_smart_class_cfg c = *sys_cfg_get_smart_class_cfg();
        c.clasType = eCLASS_TYPE_SMART_CLASS;
        c.smtFirst16ChannelRfDevMap = map;
        save_smart_class_cfg(&c);
    }
};

TEST_F(RfLinkageTest, PowerOnLinkageWithAndWithoutDelay)
{
    rf_link([](cnt_rf_link_cfg& c) {
        // The link map picks the devices and the act map their direction; a linked id without an
        // act bit is switched off.
        c.rf32ChannelDevOpenLink = (1u << 5) | (1u << 6);
        c.rf32ChannelDevOpenAct = 1u << 5;  // 5 on to its last mode, 6 off
        c.rf32ChannelOpenLinkDelay[6] = 10;
    });
    power_on();
    EXPECT_EQ(act(5), 0xC9) << "no valid mode yet: on";
    // The on command is stored as the whole byte, bits 6-7 included, unlike the 0x09 kept after a
    // server request.
    EXPECT_EQ(last_valid(5), 0xC9);
    EXPECT_EQ(act(6), 0xC0);
    EXPECT_EQ(log_count("[Rf Ctrl Events] in proc_rf_dev_linkage: Special send cmd to panel: ID5:0xc9 "), 1);

    tick(3);
    power_off();
    // 3 + 6 = 9 ticks have passed since power-on, one short of the delay of 10.
    tick(6);
    EXPECT_EQ(act(6), 0xC0) << "tick 9";
    tick();
    EXPECT_EQ(act(6), 0xC8) << "tick 10, after the power-off in between";
    EXPECT_EQ(log_count("in proc_rf_dev_linkage_timer: Special send cmd to panel: ID6:0xc8 "), 1);
    // Further ticks must not repeat the command, since the timer has run out.
    tick(5);
    EXPECT_EQ(log_count("in proc_rf_dev_linkage_timer"), 1);
}

TEST_F(RfLinkageTest, RestoreTakesTheLastValidModeAndCurtainsOpen)
{
    rf_link([](cnt_rf_link_cfg& c) {
        c.rf32ChannelDevOpenLink = (1u << 5) | (1u << 6);
        c.rf32ChannelDevOpenAct = (1u << 5) | (1u << 6);
    });
    set_last_valid(5, 0x0B);
    set_last_valid(6, 0x0B);
    set_type(6, RF_DEV_TYPE_CURTAIN);
    // Bits 6-7 of the entry survive: 0x42 keeps 0x40 and takes 0x0B from the last valid mode,
    // giving 0x4B. The curtain has the same last mode but gets the plain open command, 0xC9.
    sys_state_set_rf_dev_cur_local_act(5, 0x42);
    power_on();
    EXPECT_EQ(act(5), 0x4B);
    EXPECT_EQ(act(6), 0xC9);
}

TEST_F(RfLinkageTest, PowerOffClearsOnlyPendingPowerOffDelays)
{
    rf_link([](cnt_rf_link_cfg& c) {
        c.rf32ChannelDevOpenLink = 1u << 5;
        c.rf32ChannelOpenLinkDelay[5] = 4;
        c.rf32ChannelDevCloseLink = 1u << 6;
        c.rf32ChannelCloseLinkDelay[6] = 4;
    });
    power_on();
    power_off();
    EXPECT_EQ(cnt_mgmr().RfDevOpenLinkTimer[5], 4u) << "power-off keeps the pending power-on";
    EXPECT_EQ(cnt_mgmr().RfDevCloseLinkTimer[6], 4u);
    // Both timers drop from 4 to 2, so the values below show one being cleared and the other set
    // back to its full delay.
    tick(2);
    power_on();
    EXPECT_EQ(cnt_mgmr().RfDevCloseLinkTimer[6], 0u) << "power-on clears the pending power-off";
    EXPECT_EQ(cnt_mgmr().RfDevOpenLinkTimer[5], 4u) << "armed again";
    // Leaves 3 on the power-on timer. The power-off then starts the other one at 4, so after three
    // ticks id 5 switches and id 6 still has one tick to go.
    tick();
    power_off();
    tick(3);
    EXPECT_EQ(act(5), 0xC8);
    EXPECT_EQ(act(6), 0xC0);
    tick();
    EXPECT_EQ(act(6), 0xC8);
}

TEST_F(RfLinkageTest, ServerOnlineOnlyLocalDevicesActAndLcdIdsNeverFollow)
{
    smart_class_lcd_ids(1u << 8);
    rf_link([](cnt_rf_link_cfg& c) { c.rf32ChannelDevOpenLink = (1u << 5) | (1u << 6) | (1u << 8); });
    // Bit 6 allows local actions while the server is online: 0x40 has it and 0x80 does not. Id 8
    // has it too, so its unchanged entry comes from being an LCD id.
    set_ctrl(5, 0x40);
    set_ctrl(6, 0x80);
    set_ctrl(8, 0xC0);
    SetDevOnLineFlag(eOS_TRUE);
    power_on();
    EXPECT_EQ(act(5), 0xC8);
    EXPECT_EQ(act(6), 0xC0) << "no local action while the server is online";
    EXPECT_EQ(act(8), 0xC0) << "LCD id";
    SetDevOnLineFlag(eOS_FALSE);
    // The linkage runs on a power change, so the room is switched off and on again to trigger it
    // with the server offline.
    power_off();
    power_on();
    EXPECT_EQ(act(6), 0xC8) << "the server offline: every linked device";
    EXPECT_EQ(act(8), 0xC0);
}

TEST_F(RfLinkageTest, ProjectorLinkageAndLcdScreens)
{
    smart_class_lcd_ids((1u << 8) | (1u << 9));
    rf_link([](cnt_rf_link_cfg& c) {
        c.rf32ChannelDevPrjLink = (1u << 5) | (1u << 6) | (1u << 8);
        c.rf32ChannelDevCloseLink = 1u << 6;
        c.rf32ChannelCloseLinkDelay[6] = 30;
    });
    proc_rf_dev_prj_link(false);
    EXPECT_EQ(act(5), 0xC0) << "room off";
    sys_state_set_sys_power(eOS_TRUE);
    proc_rf_dev_prj_link(false);
    EXPECT_EQ(act(5), 0xC8);
    EXPECT_EQ(act(6), 0xC8);
    EXPECT_EQ(act(8), 0xC0);
    // Sets the timer by hand to stand for a power-off still waiting; the projector must not switch
    // such a device on.
    cnt_mgmr().RfDevCloseLinkTimer[6] = 30;
    proc_rf_dev_prj_link(true);
    EXPECT_EQ(act(5), 0xC9);
    EXPECT_EQ(act(6), 0xC8) << "a power-off delay is pending";

    frames();
    proc_rw315_lcd_pwr_ctrl(true);
    EXPECT_EQ(act(8), 0xC9);
    // Id 9 was not seeded, so its bits 6-7 are clear and on reads 0x09 instead of 0xC9. Both
    // screens go out in a single frame.
    EXPECT_EQ(act(9), 0x09);
    EXPECT_EQ(frames(), std::vector<std::string>{act_map()});
    proc_rw315_lcd_pwr_ctrl(false);
    EXPECT_EQ(act(8), 0xC8);
    EXPECT_EQ(log_count("in proc_rw315_lcd_pwr_ctrl: Special send cmd to panel: ID8:0xc8 ID9:0x08 "), 1);
}

TEST_F(RfLinkageTest, IoDetectorFiresOnceAfterTheDetectTime)
{
    adv([](cnt_sys_adv_cfg& a) {
        a.ioHighEventEnFlag = 1;
        a.ioHighDetectTime = 3;
        a.ioHighLinkCntAct = 1;
    });
    rf_link([](cnt_rf_link_cfg& c) {
        c.rf32ChannelDevIoHighLink = (1u << 5) | (1u << 6);
        c.rf32ChannelDevIoHighAct = 1u << 5;
    });
    const std::string pwrOn = "[Sys Pwron Events] in ProcIoEventCntPwrAct";
    const std::string rfAct = "in ProcIoEventRfDevAct: Special send cmd to panel: ID5:0xc9 ID6:0xc8 ";
    sys_state_set_ext_lock_state(eOS_FALSE);
    // Runs with the input still low, so the tick that picks up the setting does not count towards
    // the detect time.
    tick();  // takes the enable flag
    sys_state_set_ext_lock_state(eOS_TRUE);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        tick(3);
        EXPECT_EQ(log_count(rfAct), round - 1) << "held for exactly the detect time";
        // The event fires once the time is exceeded, so a detect time of 3 needs a fourth tick.
        tick();
        EXPECT_EQ(log_count(pwrOn), round);
        EXPECT_EQ(log_count(rfAct), round);
        EXPECT_EQ(sys_state_get_sys_power(), eOS_TRUE);
        tick(3);
        EXPECT_EQ(log_count(rfAct), round) << "still held";
        // The room goes off so that the next round can show a new power-on, and one tick with the
        // input low arms the detector again.
        power_off();
        sys_state_set_ext_lock_state(eOS_FALSE);
        tick();
        sys_state_set_ext_lock_state(eOS_TRUE);
    }
}

TEST_F(RfLinkageTest, IoDetectTimeAbove255AndDisabledSystem)
{
    adv([](cnt_sys_adv_cfg& a) {
        a.ioLowEventEnFlag = 1;
        // 300 does not fit in eight bits; a byte-wide counter would hold 44 and fire far too
        // early.
        a.ioLowDetectTime = 300;
        a.ioLowLinkCntAct = 1;
    });
    rf_link([](cnt_rf_link_cfg& c) { c.rf32ChannelDevIoLowLink = 1u << 5; });
    sys_state_set_ext_lock_state(eOS_FALSE);
    IoLowEventTimerProc();  // takes the enable flag
    // A disabled system holds back the power-on but not the RF action, so the two are checked
    // separately.
    central_ctrl_set_sys_enable_stat(0);
    for (int i = 0; i < 300; ++i) IoLowEventTimerProc();
    EXPECT_EQ(act(5), 0xC0);
    IoLowEventTimerProc();
    EXPECT_EQ(act(5), 0xC8) << "fires at 301";
    EXPECT_EQ(sys_state_get_sys_power(), eOS_FALSE) << "system disabled";
    // The entry is reset so that a repeated RF action would show up as 0xC8.
    sys_state_set_rf_dev_cur_local_act(5, 0xC0);
    for (int i = 0; i < 3; ++i) IoLowEventTimerProc();
    EXPECT_EQ(act(5), 0xC0) << "the RF action once";
    central_ctrl_set_sys_enable_stat(1);
    quiet([] { IoLowEventTimerProc(); });
    EXPECT_EQ(sys_state_get_sys_power(), eOS_TRUE) << "the power-on is retried each tick";
    EXPECT_EQ(cnt_mgmr().gIoLowEventCtrlInfo.curDectTime, 300u);
}

TEST_F(RfLinkageTest, TimeCalibrationCycle)
{
    ManualClock clock;
    clock.set_wall(1741529107);  // 2025-03-09 14:05:07 UTC
    sys_clock_set(&clock);
    adv([](cnt_sys_adv_cfg& a) { a.elecClockDisFlag = 1; });
    {
        // In mode 1 the clock shows a set time of its own, and the third calibration frame below
        // carries it.
        auto mode = sys_state_get_ele_clock_mode();
        mode->mode = 1;
        mode->time = 1700000000;
    }
    std::vector<std::string> cal;
    // One frame is sent every five ticks, so 15 ticks cover the three kinds.
    for (int t = 1; t <= 15; ++t) {
        tick();
        for (const std::string& f : frames()) {
            if (f.size() > 3 && f.substr(3, 2) == "32") cal.push_back(std::to_string(t) + ": " + f);
        }
    }
    // After the length, command and data length come a 16-bit index, the kind and its data. Kind
    // 01 carries the display flag; kinds 00 and 02 carry a time. 07 E9 02 09 0E 05 07 00 is 2025,
    // month 2 counted from 0 (March), day 9, 14:05:07, weekday 0 (Sunday). The last frame is
    // 1700000000, 14 November 2023, 22:13:20, a Tuesday.
    EXPECT_EQ(cal, (std::vector<std::string>{"5: 06 32 04 00 02 01 01", "10: 0D 32 0B 00 03 00 07 E9 02 09 0E 05 07 00",
                                             "15: 0E 32 0C 00 04 02 01 07 E7 0A 0E 16 0D 14 02"}));

    adv([](cnt_sys_adv_cfg& a) { a.elecClockDisFlag = 0; });
    sys_cfg_set_ele_clock_state(eELE_CLOCK_STATE_ON);
    // The index is raised before it is sent, so the largest 16-bit value goes out as 00 00.
    cnt_mgmr().rfTimeCalIdx = 65535;
    CntMakeRfTimeCal();
    // Reads the bytes as written, with the 7E markers that payloads() leaves out.
    const Bytes raw = panel_.raw();
    EXPECT_EQ(hex_of(raw), "7E 06 32 04 00 00 01 00 7E") << "flag 00, index wrapped";
}

}  // namespace
