// The serial-port tests of the actuators: the clock frame and its port settings.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "actuators_fixture.h"
#include "tests/support/pty_peer.h"

// The electric clock's display-time frame.
constexpr const char* kFrame = "79 37 00 00 00 00 01 01 20 00 00 05 01 01 60 79";

class ActuatorPortTest : public ActuatorTest {
   protected:
    void usb_com_use(uint8_t use)
    {
        adv([use](cnt_sys_adv_cfg& c) { c.usb2SerialCtrlType = use; });
    }
};
