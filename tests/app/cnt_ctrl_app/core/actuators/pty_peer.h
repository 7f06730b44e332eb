// A pseudo-terminal peer for the serial-port tests, and the clock settings.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "actuators_fixture.h"

// A pseudo-terminal whose slave is linked at a board path; the test reads the
// master side.
class PtyPeer {
public:
    PtyPeer(const TempBoardRoot& root, const std::string& devPath)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(grantpt(master_), 0);
        EXPECT_EQ(unlockpt(master_), 0);
        root.write(devPath, "");
        unlink(root.at(devPath).c_str());
        EXPECT_EQ(symlink(ptsname(master_), root.at(devPath).c_str()), 0);
        // Hold the slave open so that the master never sees a hang-up.
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        struct termios t;
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
    ~PtyPeer()
    {
        close(slave_);
        close(master_);
    }

    // Bytes that arrive within waitMs of quiet.
    std::vector<uint8_t> read_all(int waitMs = 300)
    {
        std::vector<uint8_t> got;
        for (;;) {
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, waitMs) <= 0) break;
            uint8_t buf[64];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    speed_t speed()
    {
        struct termios t;
        tcgetattr(slave_, &t);
        return cfgetospeed(&t);
    }

private:
    int master_ = -1;
    int slave_ = -1;
};

// The electric clock's display-time frame.
constexpr const char* kFrame = "79 37 00 00 00 00 01 01 20 00 00 05 01 01 60 79";

class ActuatorPortTest : public ActuatorTest {
protected:
    void usb_com_use(uint8_t use)
    {
        adv([use](cnt_sys_adv_cfg& c) { c.usb2SerialCtrlType = use; });
    }
};
