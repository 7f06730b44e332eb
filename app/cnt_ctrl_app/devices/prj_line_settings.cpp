// Line settings of the projector port, built on a termios record.
#include "app/cnt_ctrl_app/devices/prj_serial.h"

const int Buad_Rate[PRJ_BAUD_INDEX_MAX + 1] = {300,   600,   1200,  2400,  4800,  9600,
                                               19200, 38400, 43000, 56000, 57600, 115200};

namespace {

// The termios code of a rate, or B0 for rates the port cannot take.
speed_t speed_code(int rate)
{
    switch (rate) {
    case 300:
        return B300;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

}  // namespace

ePrjTioResult PrjSerialApplyLineSettings(struct termios* tio, uint8_t baudIdx, uint8_t parity)
{
    if (baudIdx > PRJ_BAUD_INDEX_MAX) return ePRJ_TIO_BAD_BAUD;
    const speed_t code = speed_code(Buad_Rate[baudIdx]);
    if (code != B0) {
        cfsetispeed(tio, code);
        cfsetospeed(tio, code);
    }
    if (parity > 2) return ePRJ_TIO_BAD_PARITY;
    tio->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD);
    tio->c_cflag |= CS8 | CSTOPB;
    if (parity == 0) {
        tio->c_iflag &= ~static_cast<tcflag_t>(INPCK);
    } else {
        tio->c_cflag |= PARENB;
        if (parity == 1) tio->c_cflag |= PARODD;
        tio->c_iflag |= INPCK;
    }
    tio->c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ISIG);
    tio->c_oflag &= ~static_cast<tcflag_t>(OPOST);
    return ePRJ_TIO_OK;
}
