/*
 * Stubs for five message builders: each returns null, which the publishers and pub_send treat as
 * nothing to send.
 */
#include "app/cnt_ctrl_app/server/cfg_json_misc.h"

// Not built yet: none of these messages.
json_object* GenPowerInterfaceCfgJson()
{
    return nullptr;
}
json_object* GenSensorsCfgJson()
{
    return nullptr;
}
json_object* GenIcDataSyncCfgJson()
{
    return nullptr;
}
json_object* GenHuaWeiCfgJson()
{
    return nullptr;
}
json_object* GenOpenApiAccountInfoJson(tOpenApiAccountInfo)
{
    return nullptr;
}
