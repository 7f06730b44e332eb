// RF device, air-mode and channel-name JSON: "RfTypeConfig", "RfConfigReport",
// "ACModeConfig", "ChannNameConfig" and "GetChannelName".
#pragma once

#include <json-c/json.h>

#include "app/cnt_ctrl_app/store/srv_rf_cfg_json.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "lib/records/records.h"

// Builders: a new object the caller releases, or nullptr.
json_object* GenRfCfgJson();
json_object* GenAirModelNameCfgJson();
json_object* GenChannNameCfgJson();

// Readers (message root): 0 accepted, -1 rejected.
int ParseSrvDevRfCfgJson(json_object* root, tRfDevCfg* cfgP);
int ParseSrvChannNameCfgJson(json_object* root, tChannNameConfig* cfgP);

// Reads an RF device list ({"id", "type", "name"} elements) into map: every
// entry first gets devType 255; -1 for a missing member (with its error line)
// or an id outside 0 to 31.
int ParseRfDevNameListJson(json_object* arr, tRfDevNameMap* map);
