#include "app/cnt_ctrl_app/devices/cnt_devices.h"

// Not built yet: the panel and projector ports do nothing.
int CtrlPanelSerialModuleInit()
{
    return 0;
}
