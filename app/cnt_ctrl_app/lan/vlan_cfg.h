// VLAN settings of the panel's switch.
#pragma once

#include <cstdint>

#include "lib/records/records.h"

// The web pages' VLAN table (24 + 6 x n bytes) to the panel. Not built yet: does nothing.
void ProcWebVlanCfg(const uint8_t* p_data, uint32_t dataLen);
// A VLAN list of the server. Not built yet: does nothing.
void ProcSrvSetVlanCfg(const srv_vlan_config* cfgP);
