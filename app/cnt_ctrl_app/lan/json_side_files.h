// JSON side files that the web pages read, written from the settings records.
#pragma once

#include "lib/records/records.h"

// Not built yet: each writes nothing.
void ParseRfLinkCfgToJson(const cnt_rf_link_cfg* rfLinkCfg);
void ParseSrvSensorsCfgToJson(const envpara_table_cfg_Typedef* srvSensorsCfg);
void ParseSrv5gMicCfgToJson(const cnt_5g_mic_cfg* micCfgP);
