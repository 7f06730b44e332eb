// Network, VLAN, PC link, power interfaces, shield device, external IO and
// class layout settings.
#include <atomic>
#include <cstring>

#include "app/cnt_ctrl_app/store/cfg_internal.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/pc_link_addr.h"
#include "lib/records/record_file.h"
#include "lib/records/records_defaults.h"

namespace {

// Keeps the network, PC link, power interface, external IO and class layout records in memory,
// each with its own lock and file, plus the shield state as one atomic byte. The loaders read into
// a local record, put in defaults when the read fails, and then publish the result under the lock.
// Most savers replace the memory copy and write the file from it. Two paths differ: VLAN settings
// have no copy here, and set_net_param_cfg writes only the file.
CfgRecord<net_param> gNetConfig;
CfgRecord<pclink_cfg> gPcLinkCfg;
CfgRecord<cnt_power_interface_cfg> gPowerInterfaceCfg;
std::atomic<uint8_t> ShieldDeviceState{REC_MAIN_DFT_SHIELD_STATE};
CfgRecord<central_ext_io_cfg> gExtIoCfg;
CfgRecord<cnt_smart_class_cfg> gSmartClassCfg;

// The lock is held across the file write, so concurrent saves reach memory and disk in the same
// order. If the write fails, the new value still stays in memory. Null leaves both untouched.
template <typename T>
void save_record(CfgRecord<T>& rec, const char* path, const T* src)
{
    if (src == nullptr) return;
    rec.lock();
    rec.data = *src;
    cfg_write_record(path, &rec.data, sizeof rec.data);
    rec.unlock();
}

}  // namespace

// ---- Network and VLAN --------------------------------------------------------------
void load_net_cfg()
{
    net_param n{};
    if (record_file_read(REC_PATH_NET, &n, sizeof n) < 0) {
        std::memset(&n, 0, sizeof n);
        // A failed read creates a zeroed file. The error line appears only when that write fails
        // as well.
        if (record_file_write(REC_PATH_NET, &n, sizeof n) != 0) cfg_err_read(REC_PATH_NET);
    }
    gNetConfig.with([&](net_param& c) { c = n; });
}

// gNetConfig is not changed, so sys_state_get_net_info_config goes on returning the earlier values
// until load_net_cfg runs again.
void set_net_param_cfg(const net_param* cfg)
{
    if (cfg == nullptr) return;
    cfg_write_record(REC_PATH_NET, cfg, sizeof *cfg);
}

StoreGuard<const net_param> sys_state_get_net_info_config()
{
    return gNetConfig.guard();
}

int load_sys_vlan_cfg(srv_vlan_config* srvCfgP)
{
    if (srvCfgP == nullptr) return 0;
    if (record_file_read(REC_PATH_VLAN, srvCfgP, sizeof *srvCfgP) < 0) return 0;
    return srvCfgP->vlanNum;
}

void save_sys_vlan_cfg(const srv_vlan_config* dataP)
{
    if (dataP == nullptr) return;
    cfg_write_record(REC_PATH_VLAN, dataP, sizeof *dataP);
}

// ---- PC link --------------------------------------------------------------------------
void load_linkage_pc_cfg(pclink_cfg* dataP)
{
    if (dataP == nullptr) return;
    if (record_file_read(REC_PATH_PCLINK, dataP, sizeof *dataP) < 0) {
        std::memset(dataP, 0, sizeof *dataP);
        cfg_err_read(REC_PATH_PCLINK);
    }
}

void load_linkage_pc_cfg()
{
    // The file is read into a local record first, so readers of gPcLinkCfg do not wait for file
    // access and never see a half-loaded record.
    pclink_cfg p{};
    load_linkage_pc_cfg(&p);
    gPcLinkCfg.with([&](pclink_cfg& c) { c = p; });
}

void save_linkage_pc_cfg(const pclink_cfg* dataP)
{
    save_record(gPcLinkCfg, REC_PATH_PCLINK, dataP);
}

StoreGuard<const pclink_cfg> sys_cfg_get_pc_linkage_cfg()
{
    return gPcLinkCfg.guard();
}

int sys_cfg_is_ext_pc_linked()
{
    return gPcLinkCfg.with([](const pclink_cfg& c) { return c.linkage != 0 ? 1 : 0; });
}

// ---- Power interfaces and the shield device ----------------------------------------------
void load_power_interface_cfg()
{
    cnt_power_interface_cfg p{};
    if (record_file_read(REC_PATH_POWER_INTF, &p, sizeof p) >= 0) {
        // Two values are accepted for the main interface, and whatever else the file holds becomes
        // main projector power. The correction is made in memory only; the file keeps its value.
        if (p.mainPowerInterface != ePOWER_INTERFACE_SHIELD_DEVICE)
            p.mainPowerInterface = ePOWER_INTERFACE_MAIN_PROJ_POWER;
        gPowerInterfaceCfg.with([&](cnt_power_interface_cfg& c) { c = p; });
        return;
    }
    // Without a readable file the defaults go to memory and to disk, so that a later load can find
    // them. The read error is printed whether or not that write succeeds.
    records_main_dft_power_interface_cfg(&p);
    gPowerInterfaceCfg.lock();
    gPowerInterfaceCfg.data = p;
    record_file_write(REC_PATH_POWER_INTF, &p, sizeof p);
    gPowerInterfaceCfg.unlock();
    cfg_err_read(REC_PATH_POWER_INTF);
}

void save_power_interface_cfg(const cnt_power_interface_cfg* dataP)
{
    save_record(gPowerInterfaceCfg, REC_PATH_POWER_INTF, dataP);
}

StoreGuard<const cnt_power_interface_cfg> sys_cfg_get_power_interface_cfg()
{
    return gPowerInterfaceCfg.guard();
}

void load_shield_device_state()
{
    uint8_t s = 0;
    if (record_file_read(REC_PATH_SHIELD_STATE, &s, 1) >= 0) {
        ShieldDeviceState.store(s);
        return;
    }
    s = REC_MAIN_DFT_SHIELD_STATE;
    ShieldDeviceState.store(s);
    record_file_write(REC_PATH_SHIELD_STATE, &s, 1);
    cfg_err_read(REC_PATH_SHIELD_STATE);
}

void save_shield_device_state(uint8_t state)
{
    // Memory is set before the file, so sys_cfg_get_shield_device_state gives the new state even
    // if the write fails.
    ShieldDeviceState.store(state);
    cfg_write_record(REC_PATH_SHIELD_STATE, &state, 1);
}

uint8_t sys_cfg_get_shield_device_state()
{
    return ShieldDeviceState.load();
}

// ---- External IO -------------------------------------------------------------------------
void load_ext_io_cfg()
{
    central_ext_io_cfg e{};
    long n = record_file_read(REC_PATH_EXT_IO, &e, sizeof e);
    // Only a file that cannot be opened is reported. Other read failures are silent, but both end
    // in a zeroed record, for which sys_cfg_get_ext_io_cfg_flag returns 0.
    if (n == RECORD_FILE_NO_OPEN) cfg_err_read(REC_PATH_EXT_IO);
    if (n < 0) std::memset(&e, 0, sizeof e);
    gExtIoCfg.with([&](central_ext_io_cfg& c) { c = e; });
}

void save_ext_io_cfg(const central_ext_io_cfg* dataP)
{
    save_record(gExtIoCfg, REC_PATH_EXT_IO, dataP);
}

StoreGuard<const central_ext_io_cfg> sys_cfg_get_ext_io_cfg()
{
    return gExtIoCfg.guard();
}

int sys_cfg_get_ext_io_cfg_flag()
{
    return gExtIoCfg.with([](const central_ext_io_cfg& c) { return c.name[0] != 0 ? 1 : 0; });
}

// ---- Class layout ------------------------------------------------------------------------
void load_smart_class_cfg()
{
    cnt_smart_class_cfg s{};
    long n = record_file_read(REC_PATH_SMART_CLASS, &s, sizeof s);
    if (n < 0) {
        // The defaults are used in memory only; unlike the network and power interface loaders,
        // this one does not create the file.
        records_main_dft_smart_class_cfg(&s);
        if (n == RECORD_FILE_NO_OPEN) cfg_err_read(REC_PATH_SMART_CLASS);
    } else if (s.dftChnnl == 0) {
        s.dftChnnl = 1;
    }
    gSmartClassCfg.with([&](cnt_smart_class_cfg& c) { c = s; });
}

void save_smart_class_cfg(const cnt_smart_class_cfg* dataP)
{
    if (dataP == nullptr) return;
    // Works on a copy because the caller's record is const. Channels 1 to 3 are kept, while 0 or 7
    // becomes 1, in memory and in the file alike.
    cnt_smart_class_cfg s = *dataP;
    if (s.dftChnnl == 0 || s.dftChnnl > 3) s.dftChnnl = 1;
    save_record(gSmartClassCfg, REC_PATH_SMART_CLASS, &s);
}

StoreGuard<const cnt_smart_class_cfg> sys_cfg_get_smart_class_cfg()
{
    return gSmartClassCfg.guard();
}

// Class types other than the two named ones are reported as 0.
int sys_cfg_get_class_type()
{
    return gSmartClassCfg.with([](const cnt_smart_class_cfg& c) {
        return c.clasType == eCLASS_TYPE_MULTI_SCREENS_CLASS || c.clasType == eCLASS_TYPE_SMART_CLASS ? c.clasType : 0;
    });
}

int sys_cfg_get_pri_scn_num()
{
    return gSmartClassCfg.with([](const cnt_smart_class_cfg& c) { return static_cast<int>(c.priScnNum); });
}

int isRfIdUsedToCtrlLcd(uint8_t rfId)
{
    // Ids 0, 1 and those above 31 are refused, which also keeps the shift below within 0 to 15.
    if (rfId < 2 || rfId > 31) return 0;
    return gSmartClassCfg.with([rfId](const cnt_smart_class_cfg& c) {
        if (c.clasType != eCLASS_TYPE_SMART_CLASS) return 0;
        // Each map covers 16 ids: id 5 is bit 5 of the first map, and id 20 is bit 20 - 16 = 4 of
        // the second.
        uint16_t map = rfId < 16 ? c.smtFirst16ChannelRfDevMap : c.smtSecond16ChannelRfDevMap;
        unsigned bit = rfId < 16 ? rfId : rfId - 16u;
        return (map >> bit) & 1 ? 1 : 0;
    });
}

// ---- The linked PC's address ------------------------------------------------------------
bool sys_cfg_set_pc_linkage_ip(const char* ipText)
{
    // Returns true only when the address really changed. The change is made in memory; pclinkcfg
    // is not written here.
    if (ipText == nullptr) return false;
    return gPcLinkCfg.with([&](pclink_cfg& c) {
        char text[sizeof c.ip] = {0};
        // strncpy fills the rest with zeros and the last byte is left at 0, so the text is always
        // terminated. Longer input is cut to fit, and the cut form is what gets compared and
        // stored.
        strncpy(text, ipText, sizeof text - 1);
        if (strncmp(text, c.ip, sizeof text) == 0) return false;
        memcpy(c.ip, text, sizeof text);
        return true;
    });
}
