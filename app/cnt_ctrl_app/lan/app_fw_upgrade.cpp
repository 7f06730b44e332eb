#include "app/cnt_ctrl_app/lan/app_upgrade.h"
#include "app/cnt_ctrl_app/lan/cnt_lan.h"

// Not built yet: the upgrade task does not run.
int CtrlAppFwModuleInit()
{
    return 0;
}

// Not built yet: nothing is downloaded.
int procServerUpgradeApp(uint32_t, const char*)
{
    return -1;
}
