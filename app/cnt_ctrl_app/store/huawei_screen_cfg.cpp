#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"

huaWeiScreenCfgInfo_t sys_cfg_get_huawei_screen_cfg()
{
    return huaWeiScreenCfgInfo_t{};
}

void proc_huawei_screen_timer() {}
