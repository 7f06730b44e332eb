// Power-interface, sensor, IC-data, IoT, open-API account and Huawei-screen
// JSON: "PowerInterfaceConfig", "SensorsConfig", "IcDataConfig" and
// "IcDataReportSync", "IotCfg", "OpenAPIAccount" and "AccountInfoReport",
// "HuaWeiScrConfig".
#pragma once

#include <json-c/json.h>

#include <string>

#include "lib/records/records.h"

// The IoT device list of other makes, as text ("null" when there is none).
#define THIRD_RF_DEV_JSON_FILE "/opt/smp86xx/config/thirdRfDeviceCfgJson"

// Builders: a new object the caller releases, or nullptr.
json_object* GenPowerInterfaceCfgJson();
json_object* GenSensorsCfgJson();
json_object* GenIcDataSyncCfgJson();
json_object* GenHuaWeiCfgJson();
// "HuaWeiScrConfig" from a given record.
json_object* GenHuaWeiCfgJsonFromRecord(const huaWeiScreenCfgInfo_t* cfgP);
json_object* GenOpenApiAccountInfoJson(tOpenApiAccountInfo info);

// Readers (message root): 0 accepted, -1 rejected. The IC-card list, the IoT
// list and the open-API account are stored while being read.
int ParseSrvDevPowerInterfaceCfgJson(json_object* root, cnt_power_interface_cfg* cfgP);
int ParseSrvDevEnvSensorsCfgJson(json_object* root, envpara_table_cfg_Typedef* cfgP);
int ParseSrvIcDataCfgJson(json_object* root);
int ParseSrvOpenApiAccountCfgJson(json_object* root);
int ParseSrvHuaWeiScrCfgJson(json_object* root, huaWeiScreenCfgInfo_t* cfgP);
void ParseSrvDevIotCfgJson(json_object* root);

// The printed form of a "HuaWeiScrConfig" object with the password masked,
// for traces and logs.
std::string HuaWeiCfgJsonMaskedText(json_object* obj);
