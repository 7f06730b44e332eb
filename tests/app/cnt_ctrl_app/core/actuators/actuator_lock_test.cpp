// The clock frame and other users of the USB-serial port take turns.
#include <pthread.h>

#include <thread>

#include "actuator_ports_fixture.h"
#include "app/cnt_ctrl_app/devices/serial_locks.h"

TEST_F(ActuatorPortTest, ClockFrameWaitsForTheUsbSerialLock)
{
    PtyPeer clock(root_, "/dev/ttyUSB0");
    ASSERT_TRUE(clock.ok());
    usb_com_use(3);
    pthread_mutex_lock(&MutexComSerial);
    std::thread sender(SendEleClockDisplayTimeCmd);
    EXPECT_TRUE(clock.read_all(200).empty());
    pthread_mutex_unlock(&MutexComSerial);
    sender.join();
    EXPECT_EQ(hex_of(clock.read_all()), kFrame);
}
