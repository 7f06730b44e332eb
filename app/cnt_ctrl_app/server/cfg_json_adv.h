// Advanced settings JSON and the electric clock's kind.
#pragma once

#include <json-c/json.h>

// "ElecClockConfig".
json_object* GenEleClockCfgJson();
