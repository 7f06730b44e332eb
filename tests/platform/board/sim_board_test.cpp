/*
 * Exercises the simulated board by calling it directly: registers, pins, the clock chip and the
 * devices on its I2C buses. All tests share the one board object, which is reset before each of
 * them. Register writes set pin modes and levels, and these in turn decide which device answers a
 * transfer. The logs and the device state are then read back to confirm what got through.
 */
#include <gtest/gtest.h>
#include <cstring>

#include "platform/board/sim/sim_board.h"
#include "tests/support/temp_board_root.h"

namespace {

class SimBoardTest : public testing::Test {
   protected:
    // The reference names a board that outlives the fixture, so pins, logs and faults of the
    // previous test would still be there without the reset.
    void SetUp() override { b.reset(); }
    SimBoard& b = sim_board();
};

// A negative sub means a transfer without a sub-address and is passed on as a null pointer. The
// result is 0 when the device takes the bytes and -1 when it does not.
int write(SimBoard& b, int bus, uint8_t addr, int sub, std::vector<uint8_t> data)
{
    uint8_t s = static_cast<uint8_t>(sub);
    return b.i2c_transfer(bus, addr, false, sub < 0 ? nullptr : &s, data.data(), static_cast<uint32_t>(data.size()));
}

// The buffer is returned even when the transfer fails, so a caller that expects a failure has to
// look at rc and not at the bytes.
std::vector<uint8_t> read(SimBoard& b, int bus, uint8_t addr, int sub, uint32_t len, int* rc = nullptr)
{
    std::vector<uint8_t> out(len);
    uint8_t s = static_cast<uint8_t>(sub);
    int r = b.i2c_transfer(bus, addr, true, sub < 0 ? nullptr : &s, out.data(), len);
    if (rc != nullptr) *rc = r;
    return out;
}

}  // namespace

TEST_F(SimBoardTest, MaskedPinRegistersChangeOnlySelectedBits)
{
    // UART1: bits 8-15 select bits 0-7. Pin 3 as GPIO output at 1.
    b.reg_write(0x6C238, 0x100u << 3);
    // 0x101 << 3 is 0x808: bit 11 selects bit 3, and bit 3 carries the new value 1.
    b.reg_write(0x6C230, 0x101u << 3);
    b.reg_write(0x6C234, 0x101u << 3);
    EXPECT_TRUE(b.pin_is_output(29));
    EXPECT_EQ(b.pin_level(29), 1);
    // A write selecting another bit leaves pin 3 alone.
    b.reg_write(0x6C234, 0x100u << 2);
    EXPECT_EQ(b.pin_level(29), 1);
    EXPECT_EQ(b.reg_read(0x6C234) & 0xFF, 1u << 3);

    // ETH1 pins 52-67: bits 16-31 select; outputs only in GPIO mode (6).
    b.reg_write(0x26C04, (1u << 16) | 1u);
    b.reg_write(0x26C08, (1u << 16) | 1u);
    // Direction and level are already set, but the pins are not in GPIO mode yet, so the pin does
    // not count as an output.
    EXPECT_FALSE(b.pin_is_output(52));
    b.reg_write(0x26C00, 6);
    EXPECT_TRUE(b.pin_is_output(52));
    EXPECT_EQ(b.gpio_level(8), 1);
    // Pins 68-70 on their own pair of registers.
    b.reg_write(0x26C0C, (1u << 17) | (1u << 1));
    // Bit 17 selects bit 1, which is pin 68 + 1 = 69. Reading the register back gives 2, the value
    // bit without its select bit.
    b.reg_write(0x26C10, (1u << 17) | (1u << 1));
    EXPECT_EQ(b.pin_level(69), 1);
    EXPECT_EQ(b.reg_read(0x26C10), 2u);

    // Inputs read the level the room drives.
    EXPECT_EQ(b.gpio_drive(19, 1), 0);  // PRJ_F0, UART1 pin 6
    EXPECT_EQ((b.reg_read(0x6C234) >> 6) & 1, 1u);
    EXPECT_EQ(b.gpio_drive(19, 2), -1);
    // Four writes to the UART1 registers, three for pins 52-67 and two for pins 68-70 make nine.
    // Reads and levels driven from outside are not logged here.
    EXPECT_EQ(b.reg_log().size(), 9u);
}

TEST_F(SimBoardTest, PinHistoryRecordsEachChangeOnce)
{
    b.sys_pin_set(12, 1);
    b.sys_pin_set(12, 1);
    b.sys_pin_set(12, 0);
    auto h = b.pin_history(12);
    // Setting the level a pin already has adds no entry, so three calls leave two changes.
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].level, 1);
    EXPECT_EQ(h[1].level, 0);
    EXPECT_LT(h[0].seq, h[1].seq);
    uint32_t v = 9;
    EXPECT_EQ(b.sys_pin_get(12, &v), 0);
    EXPECT_EQ(v, 0u);
    // The first call is refused for its pin number, the second for a level other than 0 or 1.
    EXPECT_EQ(b.sys_pin_set(16, 1), -1);
    EXPECT_EQ(b.sys_pin_set(3, 2), -1);
}

TEST_F(SimBoardTest, ClockChipKeepsTimeAndStops)
{
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0, so this is 9 March 2025, 14:05:07.
    t.tm_year = 125, t.tm_mon = 2, t.tm_mday = 9, t.tm_hour = 14, t.tm_min = 5, t.tm_sec = 7;
    b.rtc_set(t);
    auto r = read(b, 0, kSimAddrRtc, 0, 9);
    // The fields are binary-coded decimal, so hour 14 reads as 0x14 and year 25 as 0x25. The month
    // byte 0x83 is month 3 with its top bit set.
    const std::vector<uint8_t> want = {0x00, 0x00, 0x07, 0x05, 0x14, 0x09, 0x00, 0x83, 0x25};
    EXPECT_EQ(r, want);
    // Stopping it (control byte 0x20) is read back.
    EXPECT_EQ(write(b, 0, kSimAddrRtc, 0, {0x20}), 0);
    EXPECT_EQ(read(b, 0, kSimAddrRtc, 0, 1)[0], 0x20);
    struct tm now;
    // A stopped clock is reported by the false result, yet the time is still filled in.
    EXPECT_FALSE(b.rtc_get(&now));
    EXPECT_EQ(now.tm_min, 5);
}

TEST_F(SimBoardTest, AudioProcessorsListenOnlyWhenSelected)
{
    // Chip selects are outputs 7 (chip A) and 6 (chip B), active low.
    b.sys_pin_set(2, 1);  // output 7 high
    b.reg_write(0x26C00, 6);
    // Bit 24 selects bit 8, which makes pin 8 of this group an output. The mode 6 written just
    // before is needed for it to act as one.
    b.reg_write(0x26C04, (1u << 24) | (1u << 8));  // output 6 (ETH1 pin 8) out
    b.reg_write(0x26C08, (1u << 24) | (1u << 8));  // high
    // Both select lines are high, so neither chip takes the byte and the transfer fails.
    EXPECT_EQ(write(b, 0, kSimAddrPt2314, -1, {0x3F}), -1);
    b.sys_pin_set(2, 0);
    EXPECT_EQ(write(b, 0, kSimAddrPt2314, -1, {0x11}), 0);
    // The select bit alone writes a 0, which pulls output 6 low. From here both chips hear the
    // same transfer.
    b.reg_write(0x26C08, 1u << 24);  // chip B selected too
    EXPECT_EQ(write(b, 0, kSimAddrPt2314, -1, {0x22}), 0);
    EXPECT_EQ(b.pt2314_bytes(SIM_PT2314_A), (std::vector<uint8_t>{0x11, 0x22}));
    EXPECT_EQ(b.pt2314_bytes(SIM_PT2314_B), (std::vector<uint8_t>{0x22}));
    auto log = b.i2c_log(0, kSimAddrPt2314);
    // The refused transfer is logged too, marked NACK; the dash stands for the missing
    // sub-address.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "W - 3F NACK");
    EXPECT_EQ(log[1], "W - 11");
}

TEST_F(SimBoardTest, RecordsKeepTheirLastEntriesWithoutGrowing)
{
    // A running room polls the same devices for hours: each record is bounded
    // and still ends with the newest entries.
    const size_t n = 3 * SimBoard::kSimRecordKeep;
    for (size_t i = 0; i < n; ++i) {
        write(b, 0, kSimAddrRtc, 0x0E, {static_cast<uint8_t>(i)});
        b.reg_write(0x26C00, static_cast<uint32_t>(i));
    }
    auto log = b.i2c_log(0, kSimAddrRtc);
    EXPECT_GE(log.size(), SimBoard::kSimRecordKeep);
    EXPECT_LE(log.size(), 2 * SimBoard::kSimRecordKeep);
    char last[16];
    // The device got only the low byte of i, hence the mask, while the register log keeps the full
    // 32-bit value.
    snprintf(last, sizeof last, "W 0E %02X", static_cast<unsigned>((n - 1) & 0xFF));
    EXPECT_EQ(log.back(), last);
    auto regs = b.reg_log();
    EXPECT_LE(regs.size(), 2 * SimBoard::kSimRecordKeep);
    EXPECT_EQ(regs.back(), std::make_pair(0x26C00u, static_cast<uint32_t>(n - 1)));
}

TEST_F(SimBoardTest, FaultsAbsentDeviceAndFailNextTransfers)
{
    // The fault covers exactly two transfers to this device; the third works again without any
    // reset.
    b.i2c_fail_next(0, kSimAddrRtc, 2);
    int rc = 0;
    read(b, 0, kSimAddrRtc, 0, 1, &rc);
    EXPECT_EQ(rc, -1);
    read(b, 0, kSimAddrRtc, 0, 1, &rc);
    EXPECT_EQ(rc, -1);
    read(b, 0, kSimAddrRtc, 0, 1, &rc);
    EXPECT_EQ(rc, 0);
    b.i2c_set_absent(1, kSimAddrPca9545, true);
    EXPECT_EQ(write(b, 1, kSimAddrPca9545, -1, {1}), -1);
    b.i2c_set_absent(1, kSimAddrPca9545, false);
    EXPECT_EQ(write(b, 1, kSimAddrPca9545, -1, {1}), 0);
    // Nothing answers at an unused address or on a bus that does not exist.
    read(b, 0, 0x30, 0, 1, &rc);
    EXPECT_EQ(rc, -1);
    read(b, 2, kSimAddrRtc, 0, 1, &rc);
    EXPECT_EQ(rc, -1);
}

TEST_F(SimBoardTest, HdmiSwitchEdidRamPerPortAndSignalBits)
{
    std::vector<uint8_t> edid(256);
    for (int i = 0; i < 256; ++i) edid[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(write(b, 0, kSimAddrEp9442, 0x42, {0x02}), 0);  // address port 2
    // All 256 bytes go to the one sub-address 0xFF and fill the memory of the port chosen through
    // 0x42. Port 0 must stay zero.
    EXPECT_EQ(write(b, 0, kSimAddrEp9442, 0xFF, edid), 0);
    EXPECT_EQ(b.hdmi_edid(2), edid);
    EXPECT_EQ(b.hdmi_edid(0), std::vector<uint8_t>(256, 0));
    EXPECT_EQ(read(b, 0, kSimAddrEp9442, 0xFF, 256), edid);
    // Only the next read is altered. The one after it matches again, which shows that the stored
    // bytes were not touched.
    b.hdmi_corrupt_edid_reads(1);
    EXPECT_NE(read(b, 0, kSimAddrEp9442, 0xFF, 256), edid);
    EXPECT_EQ(read(b, 0, kSimAddrEp9442, 0xFF, 256), edid);

    write(b, 0, kSimAddrEp9442, 0x4A, {0xE0});
    b.hdmi_set_signal(1, 1);
    // Signal on port 1 adds bit 1 to what was written: 0xE0 | 0x02 = 0xE2.
    EXPECT_EQ(read(b, 0, kSimAddrEp9442, 0x4A, 1)[0], 0xE2);
}

TEST_F(SimBoardTest, DisplayEdidAnswersOnlyBehindTheSelectedChannel)
{
    std::vector<uint8_t> edid(256, 0x5A);
    b.display_set_edid(1, edid);
    int rc = 0;
    read(b, 1, kSimAddrEdid, 0, 256, &rc);
    EXPECT_EQ(rc, -1);  // no channel selected
    // The control byte is a mask of channels, so 0x02 opens channel 1, where the display data was
    // placed.
    write(b, 1, kSimAddrPca9545, -1, {0x02});
    EXPECT_EQ(b.pca9545_control(), 0x02);
    EXPECT_EQ(read(b, 1, kSimAddrEdid, 0, 256, &rc), edid);
    EXPECT_EQ(rc, 0);
}

TEST_F(SimBoardTest, StartStateFromBoardConf)
{
    TempBoardRoot root;
    root.write("/sim/board.conf",
               "# start state\n"
               "hw_version = 7\n"
               "gpio.20 = 1   # lock\n"
               "rtc = 2030-12-31 23:59:58\n"
               "pca9545 = 0\n"
               "hdmi_signal.3 = 1\n"
               "i2c_absent.0.D8 = 1\n"
               "bogus = 1\n");
    testing::internal::CaptureStdout();
    // Loading succeeds although the eighth line is unknown: that line is reported by number and
    // skipped, and the others take effect.
    ASSERT_EQ(b.load_conf(root.at("/sim/board.conf")), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("board.conf:8: bad line ignored"), std::string::npos);
    // The version appears in binary on pins 25 to 28, lowest bit first: 7 gives 1, 1, 1, 0.
    EXPECT_EQ(b.gpio_level(25), 1);
    EXPECT_EQ(b.gpio_level(26), 1);
    EXPECT_EQ(b.gpio_level(27), 1);
    EXPECT_EQ(b.gpio_level(28), 0);
    EXPECT_EQ(b.gpio_level(20), 1);
    EXPECT_EQ(b.gpio_level(24), 1);  // IP-reset key released by default
    struct tm t;
    EXPECT_TRUE(b.rtc_get(&t));
    EXPECT_EQ(t.tm_year, 130);
    EXPECT_EQ(t.tm_mday, 31);
    // Both settings remove a device, one through its own key and one through bus and address, so
    // these writes must fail.
    EXPECT_EQ(write(b, 1, kSimAddrPca9545, -1, {0}), -1);
    EXPECT_EQ(write(b, 0, kSimAddrEp9442, 0x40, {0x41}), -1);
    EXPECT_EQ(b.load_conf(root.at("/sim/missing.conf")), -1);
}
