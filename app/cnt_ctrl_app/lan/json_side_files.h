// JSON side files that the web pages read, written from the settings records.
// Each is written whole with its terminating zero byte; the texts keep the
// trailing commas the pages' readers expect.
#pragma once

#include "lib/records/records.h"

// Both RF-link files: channels 2 to 31, and 2 to 15 for the older pages.
void ParseRfLinkCfgToJson(const cnt_rf_link_cfg* rfLinkCfg);
// The environment sensors (at most 8) and the enable flag.
void ParseSrvSensorsCfgToJson(const envpara_table_cfg_Typedef* srvSensorsCfg);
// The microphone equaliser's six bands, with the store's current ffpEnable.
void ParseSrv5gMicCfgToJson(const cnt_5g_mic_cfg* micCfgP);
