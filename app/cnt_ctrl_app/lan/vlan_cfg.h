// VLAN settings of the panel's switch: the server's list, the web pages'
// table, the table sent to the panel and the side file vlancfg.
#pragma once

#include <cstdint>

#include "lib/records/records.h"

// Head of a VLAN table (twelve 16-bit PVIDs) and one VLAN entry.
constexpr uint32_t VLAN_TABLE_HEAD_LEN = 24;
constexpr uint32_t VLAN_ENTRY_LEN = 6;
constexpr uint32_t VLAN_MAX_NUM = 4;
constexpr uint32_t VLAN_TABLE_LEN = VLAN_TABLE_HEAD_LEN + VLAN_MAX_NUM * VLAN_ENTRY_LEN;

// A table of dataLen bytes (24 + 6 x n, n at most 4) to the panel, converted
// to the board's port order on boards with an SFP port. A table under 24
// bytes is refused; only 24 + 6 x n bytes are sent.
void ProcWebVlanCfg(const uint8_t* p_data, uint32_t dataLen);
// Applies a VLAN list of the server: stored, turned into a table for the
// panel and the side file; nothing when it equals the stored one; 0 VLANs
// reset the switch and remove both files.
void ProcSrvSetVlanCfg(const srv_vlan_config* cfgP);
// Writes vlancfg from a table of 24 + 6 x vlanNum bytes.
void ParseSrvVlanCfgToJson(uint8_t trunkPort, uint8_t vlanNum, const uint8_t* srvVlanCfg);
