#include "app/cnt_ctrl_app/server/cfg_json_misc.h"

// Not built yet: the kinds are not read; those with a result are rejected.
int ParseSrvDevPowerInterfaceCfgJson(json_object* rootP, cnt_power_interface_cfg* powerCfgP)
{
    (void)rootP;
    (void)powerCfgP;
    return -1;
}

int ParseSrvDevEnvSensorsCfgJson(json_object* rootP, envpara_table_cfg_Typedef* sensorsCfgP)
{
    (void)rootP;
    (void)sensorsCfgP;
    return -1;
}

void ParseSrvDevIotCfgJson(json_object* rootP)
{
    (void)rootP;
}

int ParseSrvIcDataCfgJson(json_object* rootP)
{
    (void)rootP;
    return -1;
}

int ParseSrvOpenApiAccountCfgJson(json_object* rootP)
{
    (void)rootP;
    return -1;
}

int ParseSrvHuaWeiScrCfgJson(json_object* rootP, huaWeiScreenCfgInfo_t* scrCfgP)
{
    (void)rootP;
    (void)scrCfgP;
    return -1;
}
