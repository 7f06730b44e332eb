// Polling of the RS485 environment sensors on the USB-serial port.
#pragma once

#include "app/cnt_ctrl_app/devices/usb_serial.h"

// Applies sensor index's line settings and writes its request. 0, or -1.
int CntCtrlSendCmdToThirdEnvParaDev(int index);
// One polling cycle over the configured sensors; the validity rule at its end.
void EnvParaPollCycle(const tUsbSerialRcvIo& io);
