// Power-interface, sensor, IC-data, IoT, open-API account and Huawei-screen
// JSON of the server link.
#pragma once

#include <json-c/json.h>

#include "lib/records/records.h"

// Readers of the kinds (message root, record to fill where there is one):
// 0, or -1.
int ParseSrvDevPowerInterfaceCfgJson(json_object* rootP, cnt_power_interface_cfg* powerCfgP);
int ParseSrvDevEnvSensorsCfgJson(json_object* rootP, envpara_table_cfg_Typedef* sensorsCfgP);
void ParseSrvDevIotCfgJson(json_object* rootP);
int ParseSrvIcDataCfgJson(json_object* rootP);
int ParseSrvOpenApiAccountCfgJson(json_object* rootP);
int ParseSrvHuaWeiScrCfgJson(json_object* rootP, huaWeiScreenCfgInfo_t* scrCfgP);
