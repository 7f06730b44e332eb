// Command slots and their hexadecimal texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/records/cmd_slot.h"

namespace {

struct RecCmdCase {
    const char* text;
    std::vector<uint8_t> bytes;  // slot bytes 0.. (count then data)
};

}  // namespace

TEST(CmdSlot, CovertRecCmdTable)
{
    const std::vector<RecCmdCase> cases = {
        {"0A0B0", {2, 0x0A, 0x0B}},        // trailing digit 0 dropped
        {"0A0B5", {3, 0x0A, 0x0B, 0x05}},  // trailing non-zero digit kept
        {"ff10", {2, 0xFF, 0x10}},         // lower case
        {"G1zz", {2, 0x01, 0x00}},         // foreign characters count as 0
        {"", {0}},
    };
    for (const RecCmdCase& c : cases) {
        uint8_t slot[64];
        std::memset(slot, 0xEE, sizeof slot);
        EXPECT_EQ(covert_rec_cmd(slot, c.text), 0);
        std::vector<uint8_t> expect(32, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), expect.begin());
        EXPECT_EQ(std::vector<uint8_t>(slot, slot + 32), expect) << c.text;
        EXPECT_EQ(slot[32], 0xEE) << "bytes from 32 on are not touched";
    }
}

TEST(CmdSlot, CovertRecCmdUsesAtMost62Characters)
{
    std::string text(70, '1');
    uint8_t slot[32] = {};
    covert_rec_cmd(slot, text.c_str());
    EXPECT_EQ(slot[0], 31);
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(slot[i], 0x11);
}

TEST(CmdSlot, CovertDataCmd)
{
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(covert_data_cmd(out, "ABC", 8), 0);
    EXPECT_EQ(out[0], 0xEE) << "odd text leaves the output untouched";
    EXPECT_EQ(covert_data_cmd(nullptr, "AB", 8), 0);
    EXPECT_EQ(covert_data_cmd(out, nullptr, 8), 0);

    EXPECT_EQ(covert_data_cmd(out, "A1b2C3", 16), 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0}));
    EXPECT_EQ(covert_data_cmd(out, "A1B2C3", 4), 2) << "maxLen limits the characters";
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(covert_data_cmd(out, "", 4), 0);
    EXPECT_EQ(out[0], 0);
}

TEST(CmdSlot, SlotToText)
{
    const uint8_t slot[8] = {3, 0x0A, 0xFF, 0x10, 0x99};
    char text[16] = {};
    EXPECT_EQ(covert_rec_cmd_to_string(slot, nullptr, 8), -1);
    EXPECT_EQ(covert_rec_cmd_to_string(slot, text, 8), 0);
    EXPECT_STREQ(text, "0AFF10");
    EXPECT_EQ(covert_rec_cmd_to_string(slot, text, 1), 0) << "appends";
    EXPECT_STREQ(text, "0AFF100A");
}
