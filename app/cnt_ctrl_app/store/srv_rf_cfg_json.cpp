#include "app/cnt_ctrl_app/store/srv_rf_cfg_json.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"

// Not built yet: the JSON side file is not read.
int LoadRfModelNameCfgJson(tRfDevCfg* cfgP)
{
    (void)cfgP;
    return -1;
}
