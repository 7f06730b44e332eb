// Recorder, external-audio and microphone-equaliser JSON: the "recoderCfg"
// sub-object of "Config", and the kinds "ThirdAudCfg" and "EqConfig".
#pragma once

#include <json-c/json.h>

#include "lib/records/records.h"

// "recoderCfg" from the record; a baud-rate code 0, 1, 8 or 9 is replaced by 5
// in the record and reported as 5. A new object, or nullptr.
json_object* GenDevRecoderCfgJson(cnt_rec_dev_cfg* cfgP);
// "ThirdAudCfg" and "EqConfig" from the stored records; a new object, or
// nullptr. "ThirdAudCfg" first corrects the stored baud code as above (in
// memory, not in the file).
json_object* GenDevThirdAudCfgJson();
json_object* Gen5gMicEqCfgJson();

// Readers: 0 accepted, -1 rejected. ParseDevRecordCfg takes the "recoderCfg"
// object, the others the message root.
int ParseDevRecordCfg(json_object* obj, cnt_rec_dev_cfg* cfgP);
int ParseSrvThirdAudCfgJson(json_object* root, third_aud_dev_cfg* cfgP);
int ParseSrv5gMicEqCfgJson(json_object* root, cnt_5g_mic_cfg* cfgP);
