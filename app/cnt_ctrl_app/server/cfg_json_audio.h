// Recorder, external-audio and microphone-equaliser JSON.
#pragma once

#include <json-c/json.h>

// "EqConfig".
json_object* Gen5gMicEqCfgJson();
// "ThirdAudCfg".
json_object* GenDevThirdAudCfgJson();
