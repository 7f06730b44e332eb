#include "app/cnt_ctrl_app/server/cnt_server.h"

// Not built yet: the conference-screen task does not run.
int CtrlHuaWeiScreenModuleInit()
{
    return 0;
}
