#include "app/cnt_ctrl_app/devices/cnt_devices.h"

// Not built yet: the USB-serial port does nothing.
int CtrlUsbToSerialModuleInit()
{
    return 0;
}
