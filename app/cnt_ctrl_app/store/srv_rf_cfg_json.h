// RF device, air-mode and channel-name JSON of the server link.
#pragma once

#include "app/cnt_ctrl_app/store/store_state.h"

// Fills cfgP from /opt/smp86xx/config/rfAirModelJsonCfg; 0, or -1.
int LoadRfModelNameCfgJson(tRfDevCfg* cfgP);
