#include "app/cnt_ctrl_app/server/cfg_json_config.h"

// Not built yet: no "Config" message.
json_object* GenDevCfgJson(int)
{
    return nullptr;
}
