// RF device, air-mode and channel-name JSON of the server link.
#pragma once

#include <json-c/json.h>

#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "lib/records/records.h"

// Readers of the kinds "RfTypeConfig", "ACModeConfig" and "ChannNameConfig"
// (message root, record to fill): 0, or -1.
int ParseSrvDevRfCfgJson(json_object* rootP, tRfDevCfg* rfDevCfgP);
int ParseSrvDevRfModeCfgJson(json_object* rootP, tRfDevCfg* rfDevCfgP);
int ParseSrvChannNameCfgJson(json_object* rootP, tChannNameConfig* channNameCfgP);
