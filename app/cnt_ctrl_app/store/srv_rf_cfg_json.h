// RF device, air-mode and channel-name JSON of the server link: the parts the
// store's start-up needs (the "ACModeConfig" reader and the side-file load).
#pragma once

#include <json-c/json.h>

#include "app/cnt_ctrl_app/store/state_rf_names.h"

// Error lines of an {"id", "name"} list.
struct RfNameListErrors {
    const char* id;
    const char* name;
};
// Copies the names of ids 1 to 4 of an {"id", "name"} array into names[0..3]
// (32-byte fields, at most 31 bytes each); other ids are ignored. -1 (after
// the error line) for an element without "id" or "name".
int ParseRfNameListJson(json_object* arr, char* const names[4], const RfNameListErrors& err);

// Reads "ACModeConfig" (message root or side-file object) into the mode,
// brightness and channel names of cfgP; 0, or -1.
int ParseSrvDevRfModeCfgJson(json_object* root, tRfDevCfg* cfgP);

// Fills cfgP from /opt/smp86xx/config/rfAirModelJsonCfg; 0, or -1.
int LoadRfModelNameCfgJson(tRfDevCfg* cfgP);
