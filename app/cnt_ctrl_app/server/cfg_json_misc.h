// Power-interface, sensor, IC-data, open-API account and Huawei-screen JSON.
#pragma once

#include <json-c/json.h>

#include "lib/records/records.h"

// "PowerInterfaceConfig".
json_object* GenPowerInterfaceCfgJson();
// "SensorsConfig".
json_object* GenSensorsCfgJson();
// "IcDataReportSync".
json_object* GenIcDataSyncCfgJson();
// "HuaWeiScrConfig".
json_object* GenHuaWeiCfgJson();
// "AccountInfoReport" of the given account and the device id.
json_object* GenOpenApiAccountInfoJson(tOpenApiAccountInfo info);
