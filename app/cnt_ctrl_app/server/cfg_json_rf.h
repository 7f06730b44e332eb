// RF device, air-mode and channel-name JSON.
#pragma once

#include <json-c/json.h>

// "RfConfigReport".
json_object* GenRfCfgJson();
// "ACModeConfig".
json_object* GenAirModelNameCfgJson();
// "ChannNameConfig".
json_object* GenChannNameCfgJson();
