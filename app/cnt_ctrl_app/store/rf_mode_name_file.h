// The web pages' JSON side file of the air-conditioner mode, brightness and
// channel names (/opt/smp86xx/config/rfAirModelJsonCfg).
#pragma once

#include <string>

#include "app/cnt_ctrl_app/store/state_rf_names.h"

// The side file's text: "ACModeConfig" with the four mode names, and the
// brightness and channel names when their tables were received. Each name is
// read within its 32-byte field and JSON-escaped.
std::string GenRfModeNameText(const tRfDevCfg& cfg);
// Rewrites the side file (text and terminating zero) from the names the
// server sent; nothing for null.
void ParseSrvRfModeNameCfgToJson(const tRfDevCfg* rfDevCfgP);
