#include "app/cnt_ctrl_app/lan/cnt_lan.h"

// Not built yet: the discovery responder does not run.
int LsspdModuleInit()
{
    return 0;
}
