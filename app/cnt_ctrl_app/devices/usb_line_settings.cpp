// Line settings of the USB-serial port, built on a termios record.
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/devices/usb_serial.h"

eUsbTioResult UsbComApplyLineSettings(struct termios* tio, uint8_t baudRate, uint8_t evenOddBit, uint8_t stopBit,
                                      uint8_t dataBit)
{
    // Speed and parity as the projector port takes them, then the format.
    const ePrjTioResult r = PrjSerialApplyLineSettings(tio, baudRate, evenOddBit);
    if (r == ePRJ_TIO_BAD_BAUD) return eUSB_TIO_BAD_BAUD;
    if (r == ePRJ_TIO_BAD_PARITY) return eUSB_TIO_BAD_PARITY;
    if ((dataBit != 7 && dataBit != 8) || (stopBit != 1 && stopBit != 2)) return eUSB_TIO_BAD_FORMAT;
    tio->c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB);
    tio->c_cflag |= (dataBit == 7 ? CS7 : CS8) | (stopBit == 2 ? CSTOPB : 0);
    return eUSB_TIO_OK;
}
