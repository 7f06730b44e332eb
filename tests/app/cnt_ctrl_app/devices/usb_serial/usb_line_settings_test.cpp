// The USB-serial port's line settings on a termios record: what a
// pseudo-terminal cannot show (parity, data bits).
#include <gtest/gtest.h>

#include "app/cnt_ctrl_app/devices/usb_serial.h"

namespace {

// Applies each row of codes to a termios record in memory, with no device involved. Every record
// starts at 1200 baud and CS6, which no successful row produces, so whatever a refused call left
// alone is recognisable. The bad rows thereby fix the order of work: a bad baud code changes
// nothing, while a bad parity code comes after the speed was set.
TEST(UsbLineSettings, CodesBecomeTheLineFormat)
{
    const struct {
        uint8_t baud, parity, stop, data;
        eUsbTioResult result;
        speed_t speed;
        tcflag_t cflagBits;  // of CSIZE | CSTOPB | PARENB | PARODD
    } cases[] = {
        {5, 0, 1, 8, eUSB_TIO_OK, B9600, CS8},
        {11, 1, 2, 7, eUSB_TIO_OK, B115200, CS7 | CSTOPB | PARENB | PARODD},
        {0, 2, 1, 8, eUSB_TIO_OK, B300, CS8 | PARENB},
        {12, 0, 1, 8, eUSB_TIO_BAD_BAUD, B1200, CS6},    // nothing changed
        {6, 3, 1, 8, eUSB_TIO_BAD_PARITY, B19200, CS6},  // the speed alone
        {5, 0, 1, 9, eUSB_TIO_BAD_FORMAT, B9600, 0},
        {5, 0, 0, 8, eUSB_TIO_BAD_FORMAT, B9600, 0},
        {5, 0, 3, 8, eUSB_TIO_BAD_FORMAT, B9600, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.baud) << " " << int(c.parity) << " " << int(c.stop) << " "
                                        << int(c.data));
        struct termios t = {};
        t.c_cflag = CS6;
        cfsetispeed(&t, B1200);
        cfsetospeed(&t, B1200);
        EXPECT_EQ(UsbComApplyLineSettings(&t, c.baud, c.parity, c.stop, c.data), c.result);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        // After a bad format only the speed is specified, so the flags are not compared.
        if (c.result == eUSB_TIO_BAD_FORMAT) continue;
        EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | PARENB | PARODD), c.cflagBits);
        if (c.result == eUSB_TIO_OK) {
            // Input parity checking must be on exactly when a parity is chosen.
            EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parity != 0);
        }
    }
}

}  // namespace
