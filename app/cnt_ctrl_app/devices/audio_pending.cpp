// Calls into the manager's room procedures that are not built yet; each
// answers the neutral value.
#include "app/cnt_ctrl_app/devices/cnt_devices.h"

eOsBool GetMicOpenDelayFlag()
{
    return eOS_FALSE;
}

int CntGetSecDispCurInput()
{
    return 0;
}
