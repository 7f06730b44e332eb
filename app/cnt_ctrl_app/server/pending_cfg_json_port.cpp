#include "app/cnt_ctrl_app/server/cfg_json_port.h"

// Not built yet: no "vlan" or "pclinkCfg" is built, and "vlan", "pclinkCfg"
// and "serialPort" are not read (rejected, nothing stored).
json_object* GenDevVlanCfgJson(const srv_vlan_config* vlanCfgP)
{
    (void)vlanCfgP;
    return nullptr;
}

json_object* GenDevPcLinkCfgJson(const pclink_cfg* pcLinkCfgP)
{
    (void)pcLinkCfgP;
    return nullptr;
}

int ParseDevVlanCfg(json_object* vlanObj, srv_vlan_config* vlanCfgP)
{
    (void)vlanObj;
    (void)vlanCfgP;
    return -1;
}

int ParseDevPcLinkCfg(json_object* pcLinkObj, pclink_cfg* pcLinkCfgP)
{
    (void)pcLinkObj;
    (void)pcLinkCfgP;
    return -1;
}

int ParseSrvSerialPortCfgJson(json_object* portObj, SerialPortCfgInfo* portInfoP)
{
    (void)portObj;
    (void)portInfoP;
    return -1;
}
