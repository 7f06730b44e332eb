// The reader beeper on the console LEDs, the electric clock frame on its
// serial port and the wake-on-LAN program.
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "actuator_ports_fixture.h"
#include "actuators_fixture.h"

TEST_F(ActuatorPortTest, BeeperTogglesOnlyTheCapsLockLed)
{
    root_.write("/dev/console", std::string(1, '\x03'));
    StartIcReaderBeep();
    EXPECT_EQ(root_.read("/dev/console"), std::string(1, '\x07'));
    StartIcReaderBeep();
    EXPECT_EQ(root_.read("/dev/console"), std::string(1, '\x07'));
    EXPECT_EQ(CloseIcReaderBeep(nullptr), 0);
    EXPECT_EQ(root_.read("/dev/console"), std::string(1, '\x03'));

    root_.write("/dev/console", "");  // no LED lit yet
    StartIcReaderBeep();
    EXPECT_EQ(root_.read("/dev/console"), std::string(1, '\x04'));
}

TEST_F(ActuatorPortTest, BeeperWithoutAConsoleSaysSoAndFails)
{
    testing::internal::CaptureStdout();
    StartIcReaderBeep();
    int rc = CloseIcReaderBeep(nullptr);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(said, "Error:  open /dev/console failError:  open /dev/console fail");
}

TEST_F(ActuatorPortTest, ClockFrameGoesToTheFirstUsbPortAt19200)
{
    PtyPeer clock(root_, "/dev/ttyUSB0");
    ASSERT_TRUE(clock.ok());
    usb_com_use(3);
    SendEleClockDisplayTimeCmd();
    EXPECT_EQ(hex_of(clock.read_all()), kFrame);
    EXPECT_EQ(clock.speed(), static_cast<speed_t>(B19200));

    // The port serves something else: nothing is sent.
    usb_com_use(1);
    SendEleClockDisplayTimeCmd();
    EXPECT_TRUE(clock.read_all(100).empty());
}

TEST_F(ActuatorPortTest, ClockFrameFallsBackToTheSecondUsbPort)
{
    usb_com_use(3);
    SendEleClockDisplayTimeCmd();  // neither port: nothing, no fault
    PtyPeer clock(root_, "/dev/ttyUSB1");
    ASSERT_TRUE(clock.ok());
    SendEleClockDisplayTimeCmd();
    EXPECT_EQ(hex_of(clock.read_all()), kFrame);
}

TEST_F(ActuatorPortTest, WakeOnLanPassesTheMacAsOneUnchangedArgument)
{
    root_.write("/opt/smp86xx/usr/bin/wol",
                "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$BOARD_ROOT/wol.args\"\nexit 3\n", 0755);
    const char* macs[] = {
        "00:11:22:33:44:55",
        "aa bb;$(touch x)`touch y`|&'\"*",  // 31 characters of shell syntax
        "",
    };
    for (const char* mac : macs) {
        pclink_cfg p{};
        std::strcpy(p.ip, "192.168.1.20");
        std::strcpy(p.mac, mac);
        p.linkage = 1;
        save_linkage_pc_cfg(&p);
        EXPECT_EQ(cnt_send_wol_to_pc(), 3) << mac;
        EXPECT_EQ(root_.read("/wol.args"), "1\n" + std::string(mac) + "\n");
    }
    EXPECT_NE(access(root_.at("/x").c_str(), F_OK), 0);

    // A stored text that fills the field without a terminator is cut at 31.
    pclink_cfg p{};
    std::memset(p.mac, 'A', sizeof p.mac);
    save_linkage_pc_cfg(&p);
    cnt_send_wol_to_pc();
    EXPECT_EQ(root_.read("/wol.args"), "1\n" + std::string(31, 'A') + "\n");

    unlink(root_.at("/opt/smp86xx/usr/bin/wol").c_str());
    EXPECT_EQ(cnt_send_wol_to_pc(), -1);
}
