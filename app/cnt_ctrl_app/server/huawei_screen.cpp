#include "app/cnt_ctrl_app/server/cnt_server.h"
#include "app/cnt_ctrl_app/server/huawei_screen_ctrl.h"

// Not built yet: the conference-screen task does not run.
int CtrlHuaWeiScreenModuleInit()
{
    return 0;
}

void proc_huawei_screen_ctrl_http_req(int prjId, int cmd)
{
    (void)prjId;
    (void)cmd;
}
