// Golden payloads of the HDBaseT receiver (DVT) commands.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "tests/sim/projector/projector_sim.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the payloads DvtBuildPayload makes from a projector_cmd, without opening a port.
// fill_slot writes a command slot as a count byte followed by rising values, so a cut or shifted
// slot shows in the bytes. SetUp prepares the settings and three slots, build() turns them into a
// byte vector, and the tests compare it whole or at fixed offsets.
void fill_slot(uint8_t* slot, uint8_t n, uint8_t first)
{
    slot[0] = n;
    for (uint8_t i = 0; i < n; ++i) slot[1 + i] = static_cast<uint8_t>(first + i);
}

class DvtPayloadTest : public ::testing::Test {
   protected:
    projector_cmd set{};
    uint8_t out[DVT_PAYLOAD_MAX];

    void SetUp() override
    {
        // The four line settings all differ, so two of them swapped in the payload would be
        // noticed.
        set.check_bit = 2;
        set.stop_bit = 1;
        set.data_bit = 8;
        set.baund_rate = 5;
        fill_slot(set.cmd_open, 3, 0xA0);
        fill_slot(set.cmd_close, 2, 0xC0);
        fill_slot(set.cmd_chnn2, 2, 0xE0);
    }
    Bytes build(int cmd, uint32_t scroll, uint32_t delay, const uint8_t* chn)
    {
        tDvtPayloadArgs a{&set, scroll, delay, chn};
        int n = DvtBuildPayload(cmd, a, out);
        // A refused command becomes an empty vector, which then fails the size or content checks.
        return n < 0 ? Bytes{} : Bytes(out, out + n);
    }
};

TEST_F(DvtPayloadTest, OpenWithZeroScrollDelaySendsZeroThenOne)
{
    Bytes p = build(eCNT_TO_DVT_CMD_OPEN, 0, 0x012C, set.cmd_chnn2);
    Bytes want(74, 0);
    // Bytes 7 and 8 hold the scroll delay, high byte first; a delay of 0 is sent as 1. The open
    // slot follows, with its count at byte 9.
    const uint8_t head[] = {73, 2, 1, 5, 2, 8, 1, 0, 1, 3, 0xA0, 0xA1, 0xA2};
    memcpy(want.data(), head, sizeof head);
    want[41] = 0x01;
    want[42] = 0x2C;
    want[43] = 2;
    want[44] = 0xE0;
    want[45] = 0xE1;
    EXPECT_EQ(ProjectorSim::hex(p), ProjectorSim::hex(want));
}

TEST_F(DvtPayloadTest, SwitchAndScrollDelayBytes)
{
    Bytes p = build(eCNT_TO_DVT_CMD_SWITCH_CHANNEL, 0x0203, 30, nullptr);
    ASSERT_EQ(p.size(), 74u);
    EXPECT_EQ(p[1], 5);
    EXPECT_EQ(p[7], 0x02);
    EXPECT_EQ(p[8], 0x03);
    // A null channel leaves the count at 0, but the payload keeps its full 74 bytes.
    EXPECT_EQ(p[43], 0);  // no channel slot
}

// Long slots are cut to what their field holds, and the length byte says so.
TEST_F(DvtPayloadTest, LongSlotsAreCutAndTheirLengthWithThem)
{
    fill_slot(set.cmd_open, 40, 0x10);
    fill_slot(set.cmd_close, 40, 0x40);
    fill_slot(set.cmd_chnn2, 40, 0x80);
    Bytes open = build(eCNT_TO_DVT_CMD_OPEN, 5, 0x0102, set.cmd_chnn2);
    ASSERT_EQ(open.size(), 74u);
    EXPECT_EQ(open[9], 31);
    EXPECT_EQ(open[10], 0x10);
    // The open slot has room for 31 bytes, at 10 to 40, and the channel slot for 30, at 44 to 73.
    EXPECT_EQ(open[40], 0x10 + 30);
    EXPECT_EQ(open[41], 0x01);  // power-off delay follows the 31 bytes
    EXPECT_EQ(open[42], 0x02);
    EXPECT_EQ(open[43], 30);
    EXPECT_EQ(open[44], 0x80);
    EXPECT_EQ(open[73], 0x80 + 29);

    Bytes close = build(eCNT_TO_DVT_CMD_CLOSE, 5, 30, nullptr);
    ASSERT_EQ(close.size(), 40u);
    EXPECT_EQ(close[0], 39);
    EXPECT_EQ(close[1], 3);
    EXPECT_EQ(close[9], 30);
    // The close command allows only 30 bytes for its slot, one fewer than open does.
    EXPECT_EQ(close[10], 0x40);
    EXPECT_EQ(close[39], 0x40 + 29);
}

TEST_F(DvtPayloadTest, ShortCommandsAndUnknown)
{
    // These commands consist of the count and the code alone; the delays passed in are not sent.
    EXPECT_EQ(ProjectorSim::hex(build(eCNT_TO_DVT_CMD_SCN_UP, 5, 30, nullptr)), "01 06");
    EXPECT_EQ(ProjectorSim::hex(build(eCNT_TO_DVT_CMD_SCN_DOWN, 5, 30, nullptr)), "01 07");
    EXPECT_EQ(ProjectorSim::hex(build(eCNT_TO_DVT_CMD_REQ_ST, 5, 30, nullptr)), "01 08");
    tDvtPayloadArgs a{&set, 0, 0, nullptr};
    EXPECT_EQ(DvtBuildPayload(6, a, out), -1);
    EXPECT_EQ(DvtBuildPayload(-1, a, out), -1);
}

}  // namespace
