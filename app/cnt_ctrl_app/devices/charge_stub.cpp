#include "app/cnt_ctrl_app/devices/cnt_devices.h"

// Not built yet: the charging-stand link does nothing.
int CntChargeStubModuleInit()
{
    return 0;
}
