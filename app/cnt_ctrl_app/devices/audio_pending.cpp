// Calls into the manager's room procedures that are not built yet; each
// answers the neutral value.
#include "app/cnt_ctrl_app/devices/cnt_devices.h"

int CntGetSecDispCurInput()
{
    return 0;
}
