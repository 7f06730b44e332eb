// The web pages' JSON side file of the air-conditioner mode, brightness and
// channel names (/opt/smp86xx/config/rfAirModelJsonCfg).
#pragma once

#include "app/cnt_ctrl_app/store/state_rf_names.h"

// Rewrites the side file from the names the server sent. Not built yet:
// writes nothing.
void ParseSrvRfModeNameCfgToJson(const tRfDevCfg* rfDevCfgP);
