// Network, PC link, power interfaces, room layout.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "lib/records/cmd_slot.h"
#include "lib/records/records.h"

// Loads, saves and reads the network, PC link, power, shield, external IO and class layout
// settings. The load functions belong before the getters, which answer from memory and do not read
// the files. The savers return nothing, so a caller cannot tell from them whether the file was
// written.
void load_net_cfg();
void set_net_param_cfg(const net_param* cfg);
StoreGuard<const net_param> sys_state_get_net_info_config();
// Returns the VLAN count from the file. 0 also stands for a null pointer or a failed read.
int load_sys_vlan_cfg(srv_vlan_config* srvCfgP);
void save_sys_vlan_cfg(const srv_vlan_config* dataP);
// Reads pclinkcfg into the store's record (the start-up step).
void load_linkage_pc_cfg();
// Reads pclinkcfg into the caller's record; nothing for null.
void load_linkage_pc_cfg(pclink_cfg* dataP);
void save_linkage_pc_cfg(const pclink_cfg* dataP);
StoreGuard<const pclink_cfg> sys_cfg_get_pc_linkage_cfg();
int sys_cfg_is_ext_pc_linked();
void load_power_interface_cfg();
void save_power_interface_cfg(const cnt_power_interface_cfg* dataP);
StoreGuard<const cnt_power_interface_cfg> sys_cfg_get_power_interface_cfg();
void load_shield_device_state();
void save_shield_device_state(uint8_t state);
uint8_t sys_cfg_get_shield_device_state();
void load_ext_io_cfg();
void save_ext_io_cfg(const central_ext_io_cfg* dataP);
StoreGuard<const central_ext_io_cfg> sys_cfg_get_ext_io_cfg();
int sys_cfg_get_ext_io_cfg_flag();
void load_smart_class_cfg();
void save_smart_class_cfg(const cnt_smart_class_cfg* dataP);
StoreGuard<const cnt_smart_class_cfg> sys_cfg_get_smart_class_cfg();
int sys_cfg_get_class_type();
int sys_cfg_get_pri_scn_num();
int isRfIdUsedToCtrlLcd(uint8_t rfId);
