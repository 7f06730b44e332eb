// RF device, air-mode and channel-name JSON of the server link.
#pragma once

#include "app/cnt_ctrl_app/store/state_rf_names.h"

// Fills cfgP from /opt/smp86xx/config/rfAirModelJsonCfg; 0, or -1.
int LoadRfModelNameCfgJson(tRfDevCfg* cfgP);
