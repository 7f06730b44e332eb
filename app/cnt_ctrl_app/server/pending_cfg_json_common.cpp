#include "app/cnt_ctrl_app/server/cfg_json_common.h"

// Not built yet: every common configuration message is rejected.
int ParseSrvDevCommCfgJson(const char*, tMqttDevCommCfg*)
{
    return -1;
}

// Not built yet: nothing is carried out.
int procSrvToDevCommCfgCmd(tMqttDevCommCfg)
{
    return -1;
}
