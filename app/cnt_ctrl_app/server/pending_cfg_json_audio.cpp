#include "app/cnt_ctrl_app/server/cfg_json_audio.h"

// Not built yet: no "recoderCfg" is built, and the recorder, external-audio
// and equaliser settings are not read (rejected).
json_object* GenDevRecoderCfgJson(cnt_rec_dev_cfg* recCfgP)
{
    (void)recCfgP;
    return nullptr;
}

int ParseDevRecordCfg(json_object* recObj, cnt_rec_dev_cfg* recCfgP)
{
    (void)recObj;
    (void)recCfgP;
    return -1;
}

int ParseSrvThirdAudCfgJson(json_object* rootP, third_aud_dev_cfg* thirdAudCfgP)
{
    (void)rootP;
    (void)thirdAudCfgP;
    return -1;
}

int ParseSrv5gMicEqCfgJson(json_object* rootP, cnt_5g_mic_cfg* micEqCfgP)
{
    (void)rootP;
    (void)micEqCfgP;
    return -1;
}
