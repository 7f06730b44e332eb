#include "app/cnt_ctrl_app/server/cnt_server.h"
#include "app/cnt_ctrl_app/server/huawei_screen_ctrl.h"
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"

// Not built yet: the conference-screen task does not run; its settings file
// is loaded here meanwhile.
int CtrlHuaWeiScreenModuleInit()
{
    load_huawei_screen_cfg();
    return 0;
}

void proc_huawei_screen_ctrl_http_req(int prjId, int cmd)
{
    (void)prjId;
    (void)cmd;
}
