// The serial helpers against a pseudo-terminal.
#include <gtest/gtest.h>

#include <termios.h>

#include "app/cnt_ctrl_app/devices/serial_port.h"
#include "tests/support/pty_peer.h"

class SerialPortTest : public ::testing::Test {
   protected:
    TempBoardRoot root;
    PtyPeer peer{root, "/dev/ttyS3"};
    int fd = -1;
    void SetUp() override
    {
        ASSERT_TRUE(peer.ok());
        fd = OpenDev(root.at("/dev/ttyS3").c_str());
        ASSERT_GE(fd, 0);
    }
    void TearDown() override
    {
        if (fd >= 0) close(fd);
    }
    struct termios attrs()
    {
        struct termios t;
        tcgetattr(fd, &t);
        return t;
    }
};

TEST_F(SerialPortTest, OpenDevMissingPathFails)
{
    EXPECT_EQ(OpenDev(root.at("/dev/none").c_str()), -1);
}

// A pseudo-terminal keeps the input check, stop bits and local/output modes
// but refuses a parity bit or 7-bit characters here, so the table checks
// those and the argument errors.
TEST_F(SerialPortTest, ParityTable)
{
    struct Case {
        int data, stop, parity, ret;
        tcflag_t inpck, cstopb;
    } cases[] = {
        {8, 1, 'N', 0, 0, 0},     {8, 2, 'n', 0, 0, CSTOPB},
        {8, 1, 'S', 0, INPCK, 0},  // the input check is left as it was
        {6, 1, 'N', -1, 0, 0},    {8, 3, 'N', -1, 0, 0},
        {8, 1, 'X', -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parity);
        struct termios t = attrs();
        t.c_iflag |= INPCK;
        t.c_lflag |= ICANON | ECHO;
        ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
        ASSERT_EQ(Set_Parity(fd, c.data, c.stop, c.parity), c.ret);
        if (c.ret != 0) continue;
        t = attrs();
        EXPECT_EQ(t.c_iflag & INPCK, c.inpck);
        EXPECT_EQ(t.c_cflag & CSTOPB, c.cstopb);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHOE | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
    }
}

TEST_F(SerialPortTest, SpeedTableLeavesUnknownSpeedsAlone)
{
    struct Case {
        int speed;
        speed_t want;
    } cases[] = {
        {115200, B115200}, {300, B300},     {600, B300},     {57600, B57600},
        {43000, B57600},   {56000, B57600}, {19200, B19200}, {9600, B9600},
    };
    for (const Case& c : cases) {
        Set_speed(fd, c.speed);
        struct termios t = attrs();
        EXPECT_EQ(cfgetospeed(&t), c.want) << c.speed;
        EXPECT_EQ(cfgetispeed(&t), c.want) << c.speed;
    }
}

TEST_F(SerialPortTest, RawModePassesEveryByte)
{
    ASSERT_EQ(Set_SerialRaw(fd), 0);
    const uint8_t b[] = {0x0D, 0x0A, 0x03, 0x7F, 0xFF};
    ASSERT_EQ(write(fd, b, sizeof b), (ssize_t)sizeof b);
    EXPECT_EQ(peer.read_all(200), (std::vector<uint8_t>{0x0D, 0x0A, 0x03, 0x7F, 0xFF}));
    EXPECT_EQ(Set_SerialRaw(-1), -1);
}
