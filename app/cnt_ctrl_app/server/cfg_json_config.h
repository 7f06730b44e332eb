// Configuration message "Config" and its dispatch.
#pragma once

#include "app/cnt_ctrl_app/store/state_rf_names.h"

// Stores and announces air-conditioner mode, brightness and channel names; 0.
int procSrvRfModeCfg(tRfDevCfg rfDevCfg);
