#include "app/cnt_ctrl_app/server/cnt_server.h"

// Not built yet: the local link server does not run.
int CtrlLocalServerModuleInit()
{
    return 0;
}
