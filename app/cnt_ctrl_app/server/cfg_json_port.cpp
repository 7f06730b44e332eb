/*
 * Converts the VLAN table and the PC link between their records and JSON sub-objects, and applies
 * the RS485 serial settings. The VLAN and PC-link functions come in pairs that only read or fill
 * the record passed in; a builder's result belongs to the caller, and a reader that returns -1 may
 * have written part of the record. The serial function goes further: it stores the received text,
 * switches the feature through optional hooks and hands over the resulting settings before it
 * returns.
 */
#include "app/cnt_ctrl_app/server/cfg_json_port.h"

#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/store/json_fields.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Bits 0 to 8 of vlan_bin_cfg.member.
const char* const kVlanPorts[] = {
    "sfp", "port1", "port2", "port3", "port4", "port5", "port6", "portCentrolController", "portPc"};

// Refuses a text that does not fit instead of cutting it, since a shortened address would be a
// different one. The terminator needs a byte, so a field of 16 bytes takes at most 15 characters.
bool read_pclink_text(json_object* obj, const char* key, char* field, size_t size)
{
    const char* text = json_text_member(obj, key);
    if (text == nullptr) {
        PrintErrorLine("get pclink %s obj error\n", key);
        return false;
    }
    if (strlen(text) >= size) {
        PrintErrorLine("pclink %s is longer than %zu bytes\n", key, size - 1);
        return false;
    }
    json_copy_text(field, size, text, size - 1);
    return true;
}

}  // namespace

// Writes each VLAN as its id plus one 0 or 1 member for each port name. A stored count above the
// table size is cut so that the loop stays inside the vlan array.
json_object* GenDevVlanCfgJson(const srv_vlan_config* cfgP)
{
    if (cfgP == nullptr) return nullptr;
    json_object* obj = json_object_new_object();
    if (obj == nullptr) return nullptr;
    json_object* config = nullptr;
    // The array pointer is kept while ownership goes to obj; from then on config is filled through
    // it but released only along with obj.
    if (!json_add_int(obj, "TrunkPort", cfgP->trunkPort != 0 ? 1 : 0) ||
        !json_add(obj, "config", config = json_object_new_array())) {
        json_object_put(obj);
        return nullptr;
    }
    size_t num = cfgP->vlanNum < VLAN_CFG_MAX ? cfgP->vlanNum : VLAN_CFG_MAX;
    for (size_t i = 0; i < num; ++i) {
        const vlan_bin_cfg& v = cfgP->vlan[i];
        json_object* item = json_object_new_object();
        bool ok = item != nullptr && json_add_int(item, "id", v.vlan_id);
        for (size_t b = 0; ok && b < sizeof kVlanPorts / sizeof kVlanPorts[0]; ++b) {
            // The position in kVlanPorts is the bit number: a member value of 5 has bits 0 and 2
            // set and reports "sfp" and "port2" as 1 and the others as 0.
            ok = json_add_int(item, kVlanPorts[b], (v.member >> b) & 1u);
        }
        if (!ok) json_object_put(item);
        if (!ok || !json_append(config, item)) {
            json_object_put(obj);
            return nullptr;
        }
    }
    return obj;
}

// Unlike the builder, which cuts a long table, this refuses one, and does so before the record is
// changed. A later entry without an id returns -1 with the count and the earlier entries already
// written.
int ParseDevVlanCfg(json_object* obj, srv_vlan_config* cfgP)
{
    if (obj == nullptr || cfgP == nullptr) return -1;
    int32_t trunk = 0;
    if (!json_int_member(obj, "TrunkPort", &trunk)) {
        PrintErrorLine("get vlan TrunkPort obj error\n");
        return -1;
    }
    json_object* config = json_array_member(obj, "config");
    if (config == nullptr) {
        PrintErrorLine("get vlan config obj error\n");
        return -1;
    }
    size_t len = json_object_array_length(config);
    if (len > VLAN_CFG_MAX) {
        PrintErrorLine("vlan config has %zu entries, at most %zu are supported\n", len, VLAN_CFG_MAX);
        return -1;
    }
    cfgP->trunkPort = trunk != 0 ? 1 : 0;
    cfgP->vlanNum = static_cast<uint8_t>(len);
    for (size_t i = 0; i < len; ++i) {
        json_object* item = json_object_array_get_idx(config, i);
        vlan_bin_cfg& v = cfgP->vlan[i];
        // Cleared first so that nothing from an earlier table survives in an entry that is skipped
        // or fails below.
        v.vlan_id = 0;
        v.member = 0;
        // A null element still occupies its place and is counted in vlanNum, with id 0 and no
        // ports.
        if (item == nullptr) continue;
        int32_t id = 0;
        if (!json_int_member(item, "id", &id)) {
            PrintErrorLine("get vlan id obj error\n");
            return -1;
        }
        v.vlan_id = static_cast<uint16_t>(id);
        uint16_t member = 0;
        for (size_t b = 0; b < sizeof kVlanPorts / sizeof kVlanPorts[0]; ++b) {
            int32_t flag = 0;
            // A port whose key is absent counts as not being a member, so a sender may list only
            // the ports that are set. With "port1" and "portPc" at 1 the mask is 2 + 256 = 258.
            if (json_int_member(item, kVlanPorts[b], &flag) && flag != 0)
                member = static_cast<uint16_t>(member | 1u << b);
        }
        v.member = member;
    }
    return 0;
}

json_object* GenDevPcLinkCfgJson(const pclink_cfg* cfgP)
{
    if (cfgP == nullptr) return nullptr;
    json_object* obj = json_object_new_object();
    if (obj == nullptr) return nullptr;
    if (!json_add_text(obj, "ip", cfgP->ip, sizeof cfgP->ip) ||
        !json_add_text(obj, "mac", cfgP->mac, sizeof cfgP->mac) ||
        !json_add_int(obj, "linkFlag", cfgP->linkage != 0 ? 1 : 0)) {
        json_object_put(obj);
        return nullptr;
    }
    return obj;
}

// The ip and mac fields are written as they are read, so a missing "linkFlag" returns -1 with both
// texts already replaced.
int ParseDevPcLinkCfg(json_object* obj, pclink_cfg* cfgP)
{
    if (obj == nullptr || cfgP == nullptr) return -1;
    if (!read_pclink_text(obj, "ip", cfgP->ip, sizeof cfgP->ip) ||
        !read_pclink_text(obj, "mac", cfgP->mac, sizeof cfgP->mac)) {
        return -1;
    }
    int32_t link = 0;
    if (!json_int_member(obj, "linkFlag", &link)) {
        PrintErrorLine("get pclink linkFlag obj error\n");
        return -1;
    }
    cfgP->linkage = static_cast<uint8_t>(link);
    return 0;
}

// A non-empty "config" stores and enables the settings; an absent or empty one clears and disables
// them. Both ways end in the same hook call, so the receiver sees either the parsed ports or an
// all-zero record.
int ParseSrvSerialPortCfgJson(json_object* obj, SerialPortCfgInfo* portInfo)
{
    if (obj == nullptr || portInfo == nullptr) return -1;
    const StoreHooks& h = store_hooks();
    json_object* config = json_array_member(obj, "config");
    if (config != nullptr && json_object_array_length(config) > 0) {
        const char* text = json_object_to_json_string(obj);
        // Checked before anything is saved or switched, so an oversized message leaves the file,
        // the flag and the port settings as they were.
        if (strlen(text) > RS485_SERIAL_PORT_TEXT_MAX) {
            PrintErrorLine("serialPort is longer than %zu bytes, the RS485 settings stay\n",
                           RS485_SERIAL_PORT_TEXT_MAX);
            return -1;
        }
        // The whole object is stored, not just the "config" array, and the same object is then
        // parsed into portInfo.
        save_cfg_to_file(RS485_SERIAL_PORT_JSON_FILE, text);
        if (h.setRs485SerialCfgEnable != nullptr) h.setRs485SerialCfgEnable(1);
        ParseDevSerialPortJson(obj, portInfo);
    } else {
        save_cfg_to_file(RS485_SERIAL_PORT_JSON_FILE, "null");
        if (h.setRs485SerialCfgEnable != nullptr) h.setRs485SerialCfgEnable(0);
        // Drops whatever the caller's record held, so that the hook below is not given stale port
        // settings.
        memset(portInfo, 0, sizeof *portInfo);
    }
    if (h.setRs485SerialPortCfg != nullptr) h.setRs485SerialPortCfg(portInfo);
    return 0;
}
