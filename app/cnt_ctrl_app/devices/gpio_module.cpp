#include "app/cnt_ctrl_app/devices/cnt_devices.h"

// Not built yet: the GPIO poll task does nothing.
int CntGpioModuleInit()
{
    return 0;
}
