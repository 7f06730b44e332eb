#include "app/cnt_ctrl_app/server/cfg_json_rf.h"

// Not built yet: the kinds are not read; every message of them is rejected.
int ParseSrvDevRfCfgJson(json_object* rootP, tRfDevCfg* rfDevCfgP)
{
    (void)rootP;
    (void)rfDevCfgP;
    return -1;
}

int ParseSrvDevRfModeCfgJson(json_object* rootP, tRfDevCfg* rfDevCfgP)
{
    (void)rootP;
    (void)rfDevCfgP;
    return -1;
}

int ParseSrvChannNameCfgJson(json_object* rootP, tChannNameConfig* channNameCfgP)
{
    (void)rootP;
    (void)channNameCfgP;
    return -1;
}
