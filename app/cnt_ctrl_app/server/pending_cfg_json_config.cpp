#include "app/cnt_ctrl_app/server/cfg_json_config.h"

// Not built yet: every configuration message is rejected.
int ParseSrvDevCfgJson(const char*, tMqttDevCfgCmd*)
{
    return -1;
}

// Not built yet: nothing is carried out.
int procSrvToDevSpecialCfgCmd(tMqttDevCfgCmd)
{
    return 0;
}
