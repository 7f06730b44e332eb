/*
 * Exercises the board layer's GPIO, I2C and clock-chip calls against a simulated board, and judges
 * them by what arrives there: register writes, pin levels, I2C transfers and logged system
 * actions. Each test makes its own TempBoardRoot before it starts the board, since the control
 * socket, configuration and action log are looked up under that root. Most then use
 * bring_up_board; the tests about start-up call InitSigmaFirstInfo themselves to check or stop at
 * an earlier stage. Printed error texts are compared to the character, line ends included.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/app/cnt_ctrl_app/devices/devices_fixture.h"

namespace {

// Blank lines and lines starting with # are dropped and each kept line gets its newline back, so
// the result has the same shape as reg_log_text(). A file that cannot be opened gives an empty
// string. CC_SOURCE_DIR must be set in the environment.
std::string golden(const std::string& name)
{
    std::ifstream in(std::string(getenv("CC_SOURCE_DIR")) + "/tests/app/cnt_ctrl_app/devices/golden/" + name);
    std::string out, line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') out += line + "\n";
    }
    return out;
}

std::string reg_log_text()
{
    std::string out;
    char b[32];
    for (const auto& w : sim_board().reg_log()) {
        // The address is unpadded and the value has eight digits, as in "26C00 00000006"; the
        // golden file has to use the same form.
        snprintf(b, sizeof b, "%X %08X\n", w.first, w.second);
        out += b;
    }
    return out;
}

std::string actions(const TempBoardRoot& root)
{
    return root.read("/run/actions.log");
}

}  // namespace

TEST(BoardStart, SetsUpBusesAndInitialPinModes)
{
    TempBoardRoot root;
    InitSigmaFirstInfo();
    // Comparing the whole text pins the order and number of the start-up writes, not just their
    // final effect.
    EXPECT_EQ(reg_log_text(), golden("board_init_regs.txt"));
    const tArvoMediaPlayCtrlInfo& info = gTarvoMediaPlayCtrlInfo;
    EXPECT_NE(info.pgbus, nullptr);
    EXPECT_EQ(info.i2cDevice.pRUA, gpRUAP);
    EXPECT_EQ(info.i2cDevice.I2CModuleID, 0x11Fu);
    EXPECT_EQ(info.i2cDevice1.I2CModuleID, 0x31Fu);
    EXPECT_EQ(info.i2cDevice1.I2CDevice.Clock, 10u);
    EXPECT_EQ(info.i2cDevice1.I2CDevice.Data, 11u);
    EXPECT_EQ(info.i2cDevice.I2CDevice.Speed, 100u);
    EXPECT_EQ(info.i2cDevice.I2CDevice.Delay, 10u);
    EXPECT_EQ(info.i2cDevice.I2CDevice.APIVersion, 1u);
    // Pins the start drives high.
    EXPECT_EQ(sim_board().pin_level(27), 1);  // UART1 pin 1
    EXPECT_EQ(sim_board().pin_level(65), 1);
    EXPECT_EQ(sim_board().pin_level(66), 1);
}

TEST(GpioOut, ProjectorPowerShowsOnTheControlSocket)
{
    TempBoardRoot root;
    bring_up_board(root);
    ASSERT_EQ(SetSigmaGpioOut(8, 1), 0);
    // An exact match is possible only because bring_up_board leaves the register log empty, so
    // start-up writes do not show up here.
    EXPECT_EQ(reg_log_text(), "26C00 00000006\n26C04 00010001\n26C08 00010001\n");
    EXPECT_EQ(socket_ask(root.at("/run/simboard.sock"), "GPIO GET 8"), "1");
    ASSERT_EQ(SetSigmaGpioOut(8, 0), 0);
    EXPECT_EQ(socket_ask(root.at("/run/simboard.sock"), "GPIO GET 8"), "0");
}

TEST(GpioOut, EveryOutputReachesItsPin)
{
    TempBoardRoot root;
    bring_up_board(root);
    // High comes first, so the low pass has to bring each output down instead of finding it low
    // already.
    for (int level : {1, 0}) {
        for (int index = 0; index <= 17; ++index) {
            ASSERT_EQ(SetSigmaGpioOut(index, level), 0) << index;
            EXPECT_EQ(sim_board().gpio_level(index), level) << "output " << index;
        }
    }
}

TEST(GpioOut, BadArgumentsChangeNothing)
{
    TempBoardRoot root;
    bring_up_board(root);
    // 18 is the first index past the outputs 0 to 17 and -1 lies below them; the other rows pair a
    // valid output with a level that is neither 0 nor 1.
    const int cases[][2] = {{18, 1}, {5, 2}, {5, -1}, {-1, 0}, {8, 1000}};
    for (const auto& c : cases) EXPECT_EQ(SetSigmaGpioOut(c[0], c[1]), -1) << c[0] << "," << c[1];
    // No logged write means the arguments are refused before the hardware is touched, not written
    // and then undone.
    EXPECT_TRUE(sim_board().reg_log().empty());
    EXPECT_EQ(sim_board().gpio_level(5), 0);
}

TEST(GpioOut, SystemBlockOutputsNeedThePlayerContext)
{
    TempBoardRoot root;
    InitSigmaFirstInfo();  // the player has not set up
    EXPECT_EQ(SetSigmaGpioOut(0, 1), -1);
    EXPECT_EQ(sim_board().pin_level(14), 0);
    EXPECT_EQ(SetSigmaGpioOut(8, 1), 0);  // ETH1 pins do not need it
}

TEST(GpioIn, InputsReadTheirPins)
{
    TempBoardRoot root;
    bring_up_board(root);
    for (int index = 18; index <= 31; ++index) {
        // Input 30 has its own check below, because reading it succeeds without storing a level.
        if (index == 30) continue;
        for (int level : {1, 0}) {
            sim_board().gpio_drive(index, level);
            // -5 is neither level, so a call that returns 0 without storing anything fails the
            // comparison.
            int v = -5;
            ASSERT_EQ(GetSigmaGpioInputValue(index, &v), 0) << index;
            EXPECT_EQ(v, level) << "input " << index;
        }
    }
    // The new lock input is not read: the value is left as it was.
    int v = 7;
    EXPECT_EQ(GetSigmaGpioInputValue(30, &v), 0);
    EXPECT_EQ(v, 7);
    testing::internal::CaptureStdout();
    // 17 and 32 are the neighbours just outside the input range 18 to 31. One capture spans both
    // calls, so the expected text holds both lines.
    EXPECT_EQ(GetSigmaGpioInputValue(17, &v), -1);
    EXPECT_EQ(GetSigmaGpioInputValue(32, &v), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:  get gpio 17 error\r\nError:  get gpio 32 error\r\n");
}

TEST(GpioIn, UnreadableInputGivesLowAndFails)
{
    TempBoardRoot root;
    bring_up_board(root);
    // The input is driven high so that the 0 stored further down can come only from the failure
    // path, not from the pin.
    sim_board().gpio_drive(25, 1);
    struct gbus* bus = gTarvoMediaPlayCtrlInfo.pgbus;
    gTarvoMediaPlayCtrlInfo.pgbus = nullptr;  // the register bus did not open
    int v = 9;
    EXPECT_EQ(GetSigmaGpioInputValue(25, &v), -1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(sigma_board_gpio_read(64), -1);
    // With the pointer back, the read of pin 64 that just failed gives 1; 40 and 71 are still
    // refused, so their failure is due to the pin number and not to the bus.
    gTarvoMediaPlayCtrlInfo.pgbus = bus;
    EXPECT_EQ(sigma_board_gpio_read(64), 1);
    EXPECT_EQ(sigma_board_gpio_read(40), -1);
    EXPECT_EQ(sigma_board_gpio_read(71), -1);
}

TEST(I2c, NullDataIsRefusedWithoutATransfer)
{
    TempBoardRoot root;
    bring_up_board(root);
    // A marker: if a refused call had gone as far as setting a chip address here, 0x42 would be
    // gone.
    gTarvoMediaPlayCtrlInfo.i2cDevice.I2CDevice.DevAddr = 0x42;
    EXPECT_EQ(sigma_write_i2c_dev(0x6C, 0x40, nullptr, 1), -1);
    EXPECT_EQ(sigma_read_i2c_dev(0x6C, 0x40, nullptr, 1), -1);
    EXPECT_EQ(sigma_write_rtc(0, nullptr, 1), -1);
    EXPECT_EQ(sigma_read_rtc(0, nullptr, 1), -1);
    EXPECT_EQ(sigma_read_pca9545(nullptr), -1);
    EXPECT_EQ(gTarvoMediaPlayCtrlInfo.i2cDevice.I2CDevice.DevAddr, 0x42u);
    EXPECT_TRUE(sim_board().i2c_log(0, kSimAddrEp9442).empty());
    EXPECT_TRUE(sim_board().i2c_log(0, kSimAddrRtc).empty());
}

TEST(I2c, AddressesAndFailureTexts)
{
    TempBoardRoot root;
    bring_up_board(root);
    uint8_t b = 0x41;
    ASSERT_EQ(sigma_write_i2c_dev(0x6C, 0x40, &b, 1), 0);  // 7-bit 0x6C is 0xD8 on the wire
    // The log shows the register first and then the data: 40 is the register, 41 the byte in b.
    EXPECT_EQ(sim_board().i2c_log(0, kSimAddrEp9442), std::vector<std::string>{"W 40 41"});
    ASSERT_EQ(sigma_write_pca9545(0x03), 0);
    EXPECT_EQ(sim_board().pca9545_control(), 0x03);

    struct Case {
        int bus;
        // Address as it appears on the wire, the 7-bit one shifted left by one: 0x50 in the call
        // is 0xA0 here.
        uint8_t addr8;
        int (*op)();
        const char* text;
    };
    // Static, so the lambdas can use it without a capture; a lambda with a capture would not
    // convert to the plain function pointer in Case.
    static uint8_t d[2];
    const Case cases[] = {
        {0, 0xD8, [] { return sigma_write_i2c_dev(0x6C, 0x40, d, 1); }, "Error:  sigma_write_i2c_dev fail\r"},
        {0, 0xD8, [] { return sigma_read_i2c_dev(0x6C, 0x40, d, 1); }, ""},
        {1, 0xA0, [] { return sigma_write_i2c1_dev(0x50, 0, d, 1); }, "Error:  sigma_write_i2c1_dev fail\r"},
        {1, 0xA0, [] { return sigma_read_i2c1_dev(0x50, 0, d, 1); }, ""},
        {0, 0xA2, [] { return sigma_write_rtc(0, d, 1); }, "Error:  ruai2c_write_data fail\r"},
        {0, 0xA2, [] { return sigma_read_rtc(0, d, 1); }, "Error:  sigma_read_rtc fail"},
        {1, 0xE0, [] { return sigma_read_pca9545(d); }, "Error:  sigma_read_pca9545 fail"},
        {1, 0xE0, [] { return sigma_write_pca9545(0); }, "Error:  sigma_write_pca9545_cmd fail"},
        {0, 0x88, [] { return sigma_write_pt2314_cmd(0x3F); }, ""},
    };
    for (const auto& c : cases) {
        // Only the chip under test is taken away, and it is put back after the case so that the
        // next one starts with all chips present.
        sim_board().i2c_set_absent(c.bus, c.addr8, true);
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.op(), -1) << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
        sim_board().i2c_set_absent(c.bus, c.addr8, false);
    }
}

TEST(Rtc, WritesTheCalendarInBcdAndStartsTheClock)
{
    TempBoardRoot root;
    bring_up_board(root);
    ASSERT_EQ(sigma_set_rtc_time(1741529107), 0);  // 2025-03-09 14:05:07, a Sunday
    // After the register number 00 come 20 and 00, then seconds 07, minutes 05, hours 14, day 09,
    // weekday 00, month 83 and year 25. The month is 03 with 80 added. The second write puts 00
    // over the 20 in register 0, and comes last so that the clock starts with the calendar
    // complete.
    EXPECT_EQ(sim_board().i2c_log(0, kSimAddrRtc),
              (std::vector<std::string>{"W 00 20 00 07 05 14 09 00 83 25", "W 00 00"}));
    EXPECT_EQ(sigma_read_rtc_time(), 1741529107);
    ASSERT_EQ(sigma_init_sys_time(), 0);
    std::string log = actions(root);
    // The simulated board logs the clock change as a line of text, so the test can see the exact
    // seconds passed on.
    EXPECT_EQ(log, "settimeofday 1741529107\n");
}

TEST(Rtc, YearTwoThousandCarriesTheCentury)
{
    TempBoardRoot root;
    bring_up_board(root);
    ASSERT_EQ(sigma_set_rtc_time(946684800), 0);  // 2000-01-01 00:00:00, a Saturday
    // Year 00 alone would be ambiguous; month 81 is January with the same 80 as in 2025, which
    // lets the read return 946684800.
    EXPECT_EQ(sim_board().i2c_log(0, kSimAddrRtc)[0], "W 00 20 00 00 00 00 01 06 81 00");
    EXPECT_EQ(sigma_read_rtc_time(), 946684800);
    EXPECT_EQ(bin2bcd(59), 0x59);
    EXPECT_EQ(bin2bcd(7), 0x07);
}

TEST(Rtc, NoValidTimeLeavesTheSystemClockAlone)
{
    TempBoardRoot root;
    bring_up_board(root);  // the chip is stopped
    testing::internal::CaptureStdout();
    EXPECT_EQ(sigma_read_rtc_time(), 0);
    EXPECT_EQ(sigma_init_sys_time(), -1);
    // The text appears twice without a separator because sigma_init_sys_time() reads the chip
    // again and each read prints it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rtc time is invalidrtc time is invalid");

    // The clock is set running first, so the failure that follows comes from the missing chip and
    // not from a stopped clock.
    sim_board().rtc_set_stopped(false);
    sim_board().i2c_set_absent(0, kSimAddrRtc, true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(sigma_init_sys_time(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error:  sigma_read_rtc failError:  get rtc time from hardware fail");
    EXPECT_EQ(actions(root), "");
}

TEST(Rtc, PlayerSetUpSetsTheSystemClockOnce)
{
    TempBoardRoot root;
    // The time in board.conf names no zone; UTC makes 14:05:07 stand for 1741529107 wherever the
    // test runs.
    setenv("TZ", "UTC", 1);
    tzset();
    root.write("/sim/board.conf", "rtc = 2025-03-09 14:05:07\n");
    InitSigmaFirstInfo();
    ASSERT_EQ(InitTarvoMediaPlayCrtlInfo(), eAV_OP_RET_SUCCESS);
    std::string log = actions(root);
    // The last two digits are left open because the simulated clock may move on: any second from
    // 1741529100 to 1741529199 matches.
    ASSERT_EQ(log.rfind("settimeofday 17415291", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}
