// Recorder, external-audio and microphone-equaliser JSON of the server link.
#pragma once

#include <json-c/json.h>

#include "lib/records/records.h"

// "recoderCfg" of "Config" from the recorder record (which it may adjust), or
// null.
json_object* GenDevRecoderCfgJson(cnt_rec_dev_cfg* recCfgP);
// Readers (the object or message root, the record to fill): 0, or -1.
int ParseDevRecordCfg(json_object* recObj, cnt_rec_dev_cfg* recCfgP);
int ParseSrvThirdAudCfgJson(json_object* rootP, third_aud_dev_cfg* thirdAudCfgP);
int ParseSrv5gMicEqCfgJson(json_object* rootP, cnt_5g_mic_cfg* micEqCfgP);
