#include "app/cnt_ctrl_app/lan/cnt_lan.h"

// Not built yet: the upgrade task does not run.
int CtrlAppFwModuleInit()
{
    return 0;
}
