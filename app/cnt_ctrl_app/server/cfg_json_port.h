// VLAN, PC-link and RS485 port JSON: the "vlan", "pclinkCfg" and "serialPort"
// sub-objects of "Config".
#pragma once

#include <json-c/json.h>

#include "app/cnt_ctrl_app/store/srv_port_cfg_json.h"
#include "lib/records/records.h"

// Longest "serialPort" text the RS485 side file takes.
constexpr size_t RS485_SERIAL_PORT_TEXT_MAX = 1023;
// VLAN entries of srv_vlan_config.
constexpr size_t VLAN_CFG_MAX = 4;

// Builders: a new object the caller releases, or nullptr.
json_object* GenDevVlanCfgJson(const srv_vlan_config* cfgP);
json_object* GenDevPcLinkCfgJson(const pclink_cfg* cfgP);

// Readers of the sub-objects: 0, or -1 (also for a missing object or record).
int ParseDevVlanCfg(json_object* obj, srv_vlan_config* cfgP);
int ParseDevPcLinkCfg(json_object* obj, pclink_cfg* cfgP);
// Stores the "serialPort" object (or "null") in the RS485 side file, switches
// the RS485 transparent transmission on or off and hands it the settings.
int ParseSrvSerialPortCfgJson(json_object* obj, SerialPortCfgInfo* portInfo);
