// A raw pseudo-terminal for a peer simulator: the master for the simulator,
// the slave held open so that the master never sees a hang-up while the
// controller closes and reopens its end.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

// Opens both ends; false (both -1) when no terminal can be had. The slave may
// be -1 with the master open when only the slave failed.
inline bool open_raw_pty(int* master, int* slave, std::string* slaveName = nullptr)
{
    *slave = -1;
    *master = posix_openpt(O_RDWR | O_NOCTTY);
    if (*master < 0) return false;
    if (grantpt(*master) != 0 || unlockpt(*master) != 0) {
        close(*master);
        *master = -1;
        return false;
    }
    const std::string name = ptsname(*master);
    if (slaveName != nullptr) *slaveName = name;
    *slave = open(name.c_str(), O_RDWR | O_NOCTTY);
    struct termios t;
    if (*slave >= 0 && tcgetattr(*slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(*slave, TCSANOW, &t);
    }
    return true;
}
