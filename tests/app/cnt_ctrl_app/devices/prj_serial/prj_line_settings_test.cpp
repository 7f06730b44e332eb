// The projector port's line settings, built on a termios record (a
// pseudo-terminal cannot show parity or data bits).
#include <gtest/gtest.h>

#include <cstring>

#include "app/cnt_ctrl_app/devices/prj_serial.h"

namespace {

// Runs PrjSerialApplyLineSettings on a termios record in memory, once for each row of the table. A
// row gives the baud and parity codes with the expected result, speed and flags. Each run starts
// from start_tio(), whose settings are mostly the opposite of those wanted, so a flag the function
// failed to change would show.
struct LineCase {
    const char* name;
    uint8_t baud;
    uint8_t parity;
    ePrjTioResult result;
    speed_t speed;  // B0: left as it was
    bool settingsApplied;
    tcflag_t parityBits;
    bool inpck;
};

class PrjLineSettingsTest : public ::testing::TestWithParam<LineCase> {};

// A record as a port might hold it: 1200 baud, 7E1, canonical, echo.
struct termios start_tio()
{
    struct termios t;
    memset(&t, 0, sizeof t);
    t.c_cflag = CS7 | PARENB | CREAD;
    cfsetispeed(&t, B1200);
    cfsetospeed(&t, B1200);
    t.c_lflag = ICANON | ECHO | ECHOE | ISIG;
    t.c_oflag = OPOST;
    return t;
}

TEST_P(PrjLineSettingsTest, Applies)
{
    const LineCase& c = GetParam();
    struct termios t = start_tio();
    // Kept for the refused rows, where all but the speed must still match it.
    const struct termios before = t;
    EXPECT_EQ(PrjSerialApplyLineSettings(&t, c.baud, c.parity), c.result);
    EXPECT_EQ(cfgetospeed(&t), c.speed == B0 ? B1200 : c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed == B0 ? B1200 : c.speed);
    if (!c.settingsApplied) {
        // The speed bits are part of c_cflag. They are masked out because the bad-parity row
        // changes the speed before it is refused.
        EXPECT_EQ(t.c_cflag & ~static_cast<tcflag_t>(CBAUD), before.c_cflag & ~static_cast<tcflag_t>(CBAUD));
        EXPECT_EQ(t.c_lflag, before.c_lflag);
        return;
    }
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    // The record starts with PARENB set, so the rows without parity also prove that it gets
    // cleared.
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parityBits);
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.inpck);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHOE | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

// Codes 1, 8 and 9 return OK but leave the speed at 1200. Code 12 changes nothing, while parity
// code 3 is refused only after B38400 has been set. The row names become test names, so they must
// be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PrjLineSettingsTest,
    ::testing::Values(LineCase{"b300_none", 0, 0, ePRJ_TIO_OK, B300, true, 0, false},
                      LineCase{"b600_keeps_speed", 1, 0, ePRJ_TIO_OK, B0, true, 0, false},
                      LineCase{"b9600_odd", 5, 1, ePRJ_TIO_OK, B9600, true, PARENB | PARODD, true},
                      LineCase{"b19200_even", 6, 2, ePRJ_TIO_OK, B19200, true, PARENB, true},
                      LineCase{"b43000_keeps_speed", 8, 2, ePRJ_TIO_OK, B0, true, PARENB, true},
                      LineCase{"b56000_keeps_speed", 9, 1, ePRJ_TIO_OK, B0, true, PARENB | PARODD, true},
                      LineCase{"b57600", 10, 0, ePRJ_TIO_OK, B57600, true, 0, false},
                      LineCase{"b115200", 11, 0, ePRJ_TIO_OK, B115200, true, 0, false},
                      LineCase{"bad_baud", 12, 0, ePRJ_TIO_BAD_BAUD, B0, false, 0, false},
                      LineCase{"bad_parity_sets_speed_only", 7, 3, ePRJ_TIO_BAD_PARITY, B38400, false, 0, false}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

}  // namespace
