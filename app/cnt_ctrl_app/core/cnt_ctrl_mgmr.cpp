#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"

// The manager is not built yet: its queue stays absent, so posts give -1.
int CntCtrlMgmrModuleInit()
{
    return 0;
}
