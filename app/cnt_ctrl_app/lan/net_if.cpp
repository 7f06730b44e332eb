#include "app/cnt_ctrl_app/lan/cnt_lan.h"

// Not built yet: the LAN tasks do not run.
int CtrlNetIfModuleInit()
{
    return 0;
}
