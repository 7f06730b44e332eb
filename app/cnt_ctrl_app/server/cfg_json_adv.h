// "sysAdvCfg" of the "Config" message (advanced settings and the 32-channel RF
// linkage) and the kind "ElecClockConfig".
#pragma once

#include <json-c/json.h>

#include "lib/records/records.h"

// The "sysAdvCfg" object, or null (nothing kept) when a part cannot be made.
json_object* GenDevAdvCfgJson(const cnt_sys_adv_cfg* advCfgP, const cnt_rf_link_cfg* rfLinkCfgP);
// Fills both records from copies of the stored ones overlaid with the keys;
// 0, or -1 at the first error (the records are then not to be used).
int ParseDevSysAdvCfg(json_object* advObj, cnt_sys_adv_cfg* advCfgP, cnt_rf_link_cfg* rfLinkCfgP);

// The "ElecClockConfig" message; then settles the clock state for the
// stored enable flag.
json_object* GenEleClockCfgJson();
// The stored advanced settings with the clock's enable flag of the message
// root; 0, or -1 when "enable" is missing.
int ParseSrvEleClockCfgJson(json_object* rootP, cnt_sys_adv_cfg* advCfgP);
