#include "app/cnt_ctrl_app/server/cfg_json_audio.h"

// Not built yet: none of these messages.
json_object* Gen5gMicEqCfgJson()
{
    return nullptr;
}
json_object* GenDevThirdAudCfgJson()
{
    return nullptr;
}
