// The external recorder's power commands with their repeats and deadlines,
// and the cable clock's frames, on the USB-serial port.
#include "app/cnt_ctrl_app/core/elec_clock.h"
#include "app/cnt_ctrl_app/core/recorder_ctrl.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "tests/app/cnt_ctrl_app/core/room_procs/room_procs_fixture.h"

namespace {

// Reads the bytes that arrive at a simulated device on the USB-serial port while the recorder and
// the cable clock are driven step by step. A recorder request may send and change the state at
// once, and the ticks after it bring the repeats and the deadline that settles the state. The
// clock tests call the clock's own step without the full tick. Both share the port, and
// usb2SerialCtrlType decides which of them may use it, so each SetUp selects its mode first.
class RecorderTest : public UsbRoomTest {
   protected:
    void SetUp() override
    {
        UsbRoomTest::SetUp();
        adv([](cnt_sys_adv_cfg& a) { a.usb2SerialCtrlType = eUSB_SERIAL_CTRL_TYPE_THIRD_REC; });
        cnt_rec_dev_cfg rec = *sys_cfg_get_third_rec_cfg();
        rec.recEnFlag = 1;
        rec.baud_rate = 5;
        rec.check_bit = 0;
        // Every command gets different bytes, so the captured traffic alone tells which one was
        // sent.
        slot(rec.cmd_open, {0xAA, 0xBB});
        slot(rec.cmd_close, {0xCC, 0xDD});
        slot(rec.cmd_start, {0x01});
        slot(rec.cmd_stop, {0x02});
        slot(rec.cmd_pause, {0x03});
        slot(rec.cmd_resume, {0x04});
        save_sys_third_rec_cfg(&rec);
        sys_state_set_sys_power(eOS_TRUE);
        sys_state_set_record_state(eCNT_CTRL_RECORD_STAT_OFF);
    }
    // Runs no tick, so bytes read directly after it were sent by the request itself.
    static void request(int cmd)
    {
        quiet([cmd] { ProcCntRecActReq(cmd); });
    }
    // Ticks n times; the ticks (numbered from the test's start) on which
    // the recorder got bytes.
    std::vector<std::string> ticks_with_bytes(int n)
    {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            run_ticks(1);
            ++tickNo_;
            const std::string s = usb_sent();
            if (!s.empty()) out.push_back(std::to_string(tickNo_) + ":" + s);
        }
        return out;
    }
    // Runs on across calls within a test, so a request made after 17 and 23 ticks is at tick 40
    // and its first repeat is labelled 45.
    int tickNo_ = 0;
};

TEST_F(RecorderTest, PowerOnRepeatsAtFiveTenFifteenAndCountsAsOnAtFifteen)
{
    request(eHOST_TO_REC_CMD_TYPE_PWR_ON);
    EXPECT_EQ(usb_sent(), "") << "the first repeat carries the command";
    // LED value 2 is flashing and 1 is steady. While it flashes, the opposite power command is
    // refused.
    EXPECT_EQ(led(LED_REC_PWR_ON), 2);
    std::vector<std::string> sent = ticks_with_bytes(3);
    request(eHOST_TO_REC_CMD_TYPE_PWR_OFF);
    EXPECT_EQ(usb_sent(), "") << "refused while the power-on flashes";
    EXPECT_EQ(sys_state_get_record_state(), eCNT_CTRL_RECORD_STAT_OPENING);
    // 3 + 11 = 14 ticks: two repeats are out but the recorder still counts as opening. The 15th
    // tick sends the last one and settles the state.
    for (const std::string& s : ticks_with_bytes(11)) sent.push_back(s);
    EXPECT_EQ(sys_state_get_record_state(), eCNT_CTRL_RECORD_STAT_OPENING);
    for (const std::string& s : ticks_with_bytes(1)) sent.push_back(s);
    EXPECT_EQ(sys_state_get_record_state(), eCNT_CTRL_RECORD_STAT_ON);
    EXPECT_EQ(led(LED_REC_PWR_ON), 1);
    EXPECT_TRUE(ticks_with_bytes(10).empty());
    EXPECT_EQ(sent, (std::vector<std::string>{"5:AA BB", "10:AA BB", "15:AA BB"}));
}

TEST_F(RecorderTest, PowerOffSendsAtOnceRepeatsTwiceAndCountsAsOffAtFifteen)
{
    request(eHOST_TO_REC_CMD_TYPE_PWR_OFF);
    // Unlike power-on, the first send is immediate. With the repeats at 5 and 10 the command also
    // goes out three times.
    EXPECT_EQ(usb_sent(), "CC DD");
    EXPECT_EQ(led(LED_REC_PWR_OFF), 2);
    request(eHOST_TO_REC_CMD_TYPE_PWR_ON);
    EXPECT_EQ(sys_state_get_record_state(), eCNT_CTRL_RECORD_STAT_CLOSING) << "refused while the power-off flashes";
    EXPECT_EQ(ticks_with_bytes(14), (std::vector<std::string>{"5:CC DD", "10:CC DD"}));
    EXPECT_EQ(sys_state_get_record_state(), eCNT_CTRL_RECORD_STAT_CLOSING);
    // No bytes are due on tick 15; it only turns closing into off.
    ticks_with_bytes(1);
    EXPECT_EQ(sys_state_get_record_state(), eCNT_CTRL_RECORD_STAT_OFF);
    EXPECT_EQ(led(LED_REC_PWR_OFF), 1);
}

TEST_F(RecorderTest, EachPowerOnRepeatsAfresh)
{
    // On at 0, off at 17 (between the last repeat and its check), on at 40.
    request(eHOST_TO_REC_CMD_TYPE_PWR_ON);
    ticks_with_bytes(17);
    request(eHOST_TO_REC_CMD_TYPE_PWR_OFF);
    // The power-off of tick 17 settles at 17 + 15 = 32, so by tick 40 the recorder is off and
    // accepts a new power-on.
    ticks_with_bytes(23);
    EXPECT_EQ(sys_state_get_record_state(), eCNT_CTRL_RECORD_STAT_OFF);
    usb_sent();
    request(eHOST_TO_REC_CMD_TYPE_PWR_ON);
    // The repeats fall 5, 10 and 15 ticks after the request at 40, with nothing left over from the
    // first power-on.
    EXPECT_EQ(ticks_with_bytes(20), (std::vector<std::string>{"45:AA BB", "50:AA BB", "55:AA BB"}));
}

TEST_F(RecorderTest, PowerOnNeedsTheRoomOn)
{
    sys_state_set_sys_power(eOS_FALSE);
    request(eHOST_TO_REC_CMD_TYPE_PWR_ON);
    EXPECT_EQ(sys_state_get_record_state(), eCNT_CTRL_RECORD_STAT_OFF);
    // Six ticks reach past the fifth, where an accepted power-on would send its first command.
    EXPECT_TRUE(ticks_with_bytes(6).empty());
}

TEST_F(RecorderTest, RecordCommandsFollowThePowerAndRecordLeds)
{
    // The steps build on each other: a row starts from the state the row before it left, so their
    // order matters. A refused command sends nothing and leaves state and LEDs alone.
    const struct {
        int cmd;
        const char* sent;  // "" when refused
        eCntCtrlRecordStat state;
        uint8_t start, stop, pause;  // LEDs after
    } steps[] = {
        {eHOST_TO_REC_CMD_TYPE_START, "", eCNT_CTRL_RECORD_STAT_OFF, 0, 1, 0},  // recorder not on
        {-1, "", eCNT_CTRL_RECORD_STAT_ON, 0, 1, 0},                            // powered on
        {eHOST_TO_REC_CMD_TYPE_PAUSE_ON, "", eCNT_CTRL_RECORD_STAT_ON, 0, 1, 0},
        {eHOST_TO_REC_CMD_TYPE_START, "01", eCNT_CTRL_RECORD_STAT_RECORDING, 1, 0, 0},
        {eHOST_TO_REC_CMD_TYPE_PAUSE_OFF, "", eCNT_CTRL_RECORD_STAT_RECORDING, 1, 0, 0},
        {eHOST_TO_REC_CMD_TYPE_PAUSE_ON, "03", eCNT_CTRL_RECORD_STAT_PAUSE, 1, 0, 1},
        {eHOST_TO_REC_CMD_TYPE_PAUSE_ON, "", eCNT_CTRL_RECORD_STAT_PAUSE, 1, 0, 1},
        {eHOST_TO_REC_CMD_TYPE_PAUSE_OFF, "04", eCNT_CTRL_RECORD_STAT_RECORDING, 1, 0, 0},
        {eHOST_TO_REC_CMD_TYPE_STOP, "02", eCNT_CTRL_RECORD_STAT_ON, 0, 1, 0},
    };
    int i = 0;
    for (const auto& s : steps) {
        // A negative command stands for a complete power-on. The 15 ticks also drain its repeats,
        // so the check below finds no bytes.
        if (s.cmd < 0) {
            request(eHOST_TO_REC_CMD_TYPE_PWR_ON);
            ticks_with_bytes(15);
        } else {
            request(s.cmd);
        }
        EXPECT_EQ(usb_sent(), s.sent) << "step " << i;
        EXPECT_EQ(sys_state_get_record_state(), s.state) << "step " << i;
        EXPECT_EQ(led(LED_REC_START), s.start) << "step " << i;
        EXPECT_EQ(led(LED_REC_STOP), s.stop) << "step " << i;
        EXPECT_EQ(led(LED_REC_PAUSE), s.pause) << "step " << i;
        ++i;
    }
}

// ---- Cable clock -----------------------------------------------------------------

class ClockTest : public UsbRoomTest {
   protected:
    void SetUp() override
    {
        UsbRoomTest::SetUp();
        adv([](cnt_sys_adv_cfg& a) {
            a.usb2SerialCtrlType = eUSB_SERIAL_CTRL_TYPE_CABLE_ELE_CLOCK;
            a.elecClockDisFlag = 0;
        });
        sys_cfg_set_ele_clock_state(2);
    }
    // The clock step of n ticks; what the clock got.
    std::string clock_steps(int n)
    {
        // Only the clock's step runs and the wall clock stands still, so frames repeat the same
        // time until a test sets another.
        for (int i = 0; i < n; ++i) proc_elec_clock();
        return usb_sent();
    }
};

// The last byte but one is the sum of the bytes after the leading 0x79: 0x3D + 0x01 = 0x3E. When
// the clock is off, a further 0x01 makes it 0x3F.
const std::string kStatusOn = "79 3D 00 00 01 00 00 00 00 3E 79";
const std::string kStatusOff = "79 3D 00 00 01 00 00 00 01 3F 79";
// 14:05:10, 9 March, Sunday, 2025: the sum 0x79 goes out as 0x78.
const std::string kTime = "79 36 00 00 00 00 00 0A 05 0E 09 03 01 19 78 79";

TEST_F(ClockTest, StatusThenTimeEverySixthTick)
{
    EXPECT_EQ(clock_steps(5), "");
    // The status goes out once, ahead of the first time frame; six steps later the time goes
    // alone.
    EXPECT_EQ(clock_steps(1), kStatusOn + " " + kTime);
    EXPECT_EQ(usb_->speed(), B19200);
    EXPECT_EQ(clock_steps(5), "");
    EXPECT_EQ(clock_steps(1), kTime);

    clock_.set_wall(kWall + 1);
    // One second later the sum is 0x7A, which needs no adjustment.
    EXPECT_EQ(clock_steps(6), "79 36 00 00 00 00 00 0B 05 0E 09 03 01 19 7A 79")
        << "a sum other than 0x79 goes out as it is";
}

TEST_F(ClockTest, ClockOffSendsTheStatusOnlyAndOnAgainStartsWithIt)
{
    sys_cfg_set_ele_clock_state(0);
    EXPECT_EQ(clock_steps(6), kStatusOff);
    sys_cfg_set_ele_clock_state(2);
    adv([](cnt_sys_adv_cfg& a) { a.elecClockDisFlag = 1; });
    // The disable flag wins over a clock state of 2: the clock is still told that it is off, and
    // gets no time.
    EXPECT_EQ(clock_steps(6), kStatusOff);
    adv([](cnt_sys_adv_cfg& a) { a.elecClockDisFlag = 0; });
    // After being off, the clock gets the on status again before the time, as at the start.
    EXPECT_EQ(clock_steps(6), kStatusOn + " " + kTime);
}

TEST_F(ClockTest, NothingBefore2000OrInAnotherMode)
{
    clock_.set_wall(915148800 - 1);  // 1998-12-31 23:59:59
    // The frame counts its year from 2000, so a 1998 date has no value there and nothing is sent,
    // not even the status.
    EXPECT_EQ(clock_steps(6), "");
    // Brings back a valid time first, so the silence that follows comes from the port's mode
    // alone.
    clock_.set_wall(kWall);
    adv([](cnt_sys_adv_cfg& a) { a.usb2SerialCtrlType = eUSB_SERIAL_CTRL_TYPE_THIRD_REC; });
    EXPECT_EQ(clock_steps(6), "");
}

}  // namespace
