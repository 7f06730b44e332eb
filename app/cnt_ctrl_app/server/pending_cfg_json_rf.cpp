#include "app/cnt_ctrl_app/server/cfg_json_rf.h"

// Not built yet: none of these messages.
json_object* GenRfCfgJson()
{
    return nullptr;
}
json_object* GenAirModelNameCfgJson()
{
    return nullptr;
}
json_object* GenChannNameCfgJson()
{
    return nullptr;
}
