#include "app/cnt_ctrl_app/server/cfg_json_adv.h"

// Not built yet: no "ElecClockConfig" message.
json_object* GenEleClockCfgJson()
{
    return nullptr;
}
