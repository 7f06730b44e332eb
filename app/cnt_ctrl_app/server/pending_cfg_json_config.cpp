#include "app/cnt_ctrl_app/server/cfg_json_config.h"

// Not built yet: the mode names are neither stored nor announced; 0.
int procSrvRfModeCfg(tRfDevCfg rfDevCfg)
{
    (void)rfDevCfg;
    return 0;
}
