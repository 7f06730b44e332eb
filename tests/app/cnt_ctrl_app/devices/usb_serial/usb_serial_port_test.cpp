// The USB-serial port on a pseudo-terminal: line settings per write, their
// errors, and a missing adapter.
#include "tests/app/cnt_ctrl_app/devices/usb_serial/usb_port_fixture.h"

namespace {

using UsbSerialPort = UsbPortTest;

// Applies settings to a plugged-in port and checks them from the peer's side, then feeds one bad
// value at a time. A bad baud or parity code leaves the port open, while a bad stop bit count
// closes it.
TEST_F(UsbSerialPort, SettingsApplyPerWriteAndBadOnesAreNamed)
{
    plug();
    // Arguments are baud code, parity, stop bits and data bits. The port starts closed, so this
    // call opens it.
    ASSERT_EQ(AdjustComPortPara(5, 0, 1, 8), 0);
    CntCtrlSendInfoToUsbComPort(Bytes{0xAA, 0xBB}.data(), 2);
    EXPECT_EQ(ProjectorSim::hex(peer->take_written()), "AA BB");
    EXPECT_EQ(peer->speed(), B9600);
    EXPECT_EQ(peer->cflag() & CSTOPB, 0u);

    ASSERT_EQ(AdjustComPortPara(11, 2, 2, 8), 0);
    EXPECT_EQ(peer->speed(), B115200);
    EXPECT_NE(peer->cflag() & CSTOPB, 0u);

    const struct {
        uint8_t baud, parity, stop, data;
        const char* line;
        bool staysOpen;
    } bad[] = {
        {12, 0, 1, 8, "Error:  baund_rate: 12\n", true},
        {5, 3, 1, 8, "Error:  check bit: 3\n", true},
        {5, 0, 0, 8, "Error:   Com Port serial Set Parity Error\n", false},
    };
    for (const auto& b : bad) {
        // Every bad row starts from an open port with good settings, including the row after one
        // that closed it.
        ASSERT_EQ(AdjustComPortPara(5, 0, 1, 8), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(AdjustComPortPara(b.baud, b.parity, b.stop, b.data), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), b.line);
        EXPECT_EQ(UsbComIsOpen(), b.staysOpen) << b.line;
    }
    // The last bad row closed the port, so success here means it was reopened.
    ASSERT_EQ(AdjustComPortPara(5, 0, 1, 8), 0) << "opened again";
}

TEST_F(UsbSerialPort, WithoutAnAdapterEveryUserFailsQuietly)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(AdjustComPortPara(5, 0, 1, 8), -1);
    // Returns nothing, so its only visible failure would be output, which the capture below rules
    // out for all four calls.
    CntCtrlSendInfoToUsbComPort(Bytes{1}.data(), 1);
    EXPECT_EQ(UsbComSendDrained(Bytes{1}.data(), 1, 0), -1);
    uint8_t b[8];
    EXPECT_EQ(UsbComRead(b, sizeof b), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The second adapter serves when the first is absent.
    peer = std::make_unique<ProjectorSim>(root_.at("/dev/ttyUSB1"));
    // plug() links only ttyUSB0, so the peer was made by hand; the same call that failed above now
    // finds it.
    ASSERT_EQ(AdjustComPortPara(5, 0, 1, 8), 0);
    CntCtrlSendInfoToUsbComPort(Bytes{0x42}.data(), 1);
    EXPECT_EQ(ProjectorSim::hex(peer->take_written()), "42");
}

}  // namespace
