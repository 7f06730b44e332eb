// VLAN, PC-link and RS485 port JSON of the server link.
#pragma once

#include <json-c/json.h>

#include "app/cnt_ctrl_app/store/srv_port_cfg_json.h"
#include "lib/records/records.h"

// "vlan" and "pclinkCfg" of "Config" from their records, or null.
json_object* GenDevVlanCfgJson(const srv_vlan_config* vlanCfgP);
json_object* GenDevPcLinkCfgJson(const pclink_cfg* pcLinkCfgP);
// Readers (the sub-object, the record to fill): 0, or -1.
int ParseDevVlanCfg(json_object* vlanObj, srv_vlan_config* vlanCfgP);
int ParseDevPcLinkCfg(json_object* pcLinkObj, pclink_cfg* pcLinkCfgP);
// Stores and applies "serialPort" at once; 0, or -1.
int ParseSrvSerialPortCfgJson(json_object* portObj, SerialPortCfgInfo* portInfoP);
