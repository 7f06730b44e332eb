// Records the server feeds: environment sensors, channel names, the logo
// record, the IC-card list head and the open-API account.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/cnt_ctrl_app/store/cfg_env_para.h"
#include "app/cnt_ctrl_app/store/cfg_internal.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "lib/records/record_file.h"
#include "platform/sys/sys.h"

namespace {

CfgRecord<envpara_table_cfg_Typedef> gEnvParaTableCfg;
CfgRecord<tChannNameConfig> gChannNameConfig;
CfgRecord<tMqttLogoPicUpgrade> gLogoPicUpgradeInfo;
CfgRecord<tOpenApiAccountInfo> gOpenApiAccountInfo;
// The mutex is recursive, so a thread that holds the guard can call load_ic_offline_data_cfg
// without blocking itself. A syncVal of -1 stands until a load succeeds, and returns when the file
// cannot be read.
tIcDataSyncConfig gIcDataSyncCfg = {PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP, -1, 0};

// Read and write for the owner only.
constexpr mode_t kSecretMode = 0600;

// The function code 3 and the parser are the same in all rows; rows differ in manufacturer, types,
// start register and register count.
#define ENV_ROW(m, types, start, len)                                                                          \
    {                                                                                                          \
        static_cast<uint8_t>(m), static_cast<uint16_t>(types), 3, start, len, ModuleBusThirdEnvParaDeviceParse \
    }

// A record that is created all zero when its file is missing.
template <typename T>
void load_or_create_zero(CfgRecord<T>& rec, const char* path)
{
    T v{};
    // Only a failed read recreates the file. A shorter file is accepted, and the part it lacks
    // stays zero.
    if (record_file_read(path, &v, sizeof v) < 0) {
        std::memset(&v, 0, sizeof v);
        // An error is reported only when the file can be neither read nor created, so a first
        // start with no file passes quietly.
        if (record_file_write(path, &v, sizeof v) != 0) cfg_err_read(path);
    }
    rec.with([&](T& c) { c = v; });
}

// Copies and writes under one lock, so with two concurrent savers the file and the memory end up
// with the same record. Null leaves both untouched.
template <typename T>
void save_record(CfgRecord<T>& rec, const char* path, const T* src, mode_t mode = 0644)
{
    if (src == nullptr) return;
    rec.lock();
    rec.data = *src;
    cfg_write_record(path, &rec.data, sizeof rec.data, mode);
    rec.unlock();
}

}  // namespace

// Looked up as [manufacturer][sensorType], so the order of the outer rows must follow the
// manufacturer values and the order inside a row the configured sensor numbers. Columns not listed
// are zero: the second manufacturer fills columns 0 to 6, the others only column 0.
const tEnvParaDeviceInfo envparaDevList[eMODULE_BUS_MANUFACTURER_MAX][8] = {
    {ENV_ROW(eMODULE_BUS_MANUFACTURER_TARVO, 475, 2, 7)},
    {ENV_ROW(eMODULE_BUS_MANUFACTURER_RENKE, 8, 0, 2), ENV_ROW(eMODULE_BUS_MANUFACTURER_RENKE, 32, 0, 1),
     ENV_ROW(eMODULE_BUS_MANUFACTURER_RENKE, 47, 500, 8), ENV_ROW(eMODULE_BUS_MANUFACTURER_RENKE, 7, 0, 7),
     ENV_ROW(eMODULE_BUS_MANUFACTURER_RENKE, 16, 2, 1), ENV_ROW(eMODULE_BUS_MANUFACTURER_RENKE, 479, 0, 10),
     ENV_ROW(eMODULE_BUS_MANUFACTURER_RENKE, 131, 0, 3)},
    {ENV_ROW(eMODULE_BUS_MANUFACTURER_SNLION, 475, 100, 8)},
    {ENV_ROW(eMODULE_BUS_MANUFACTURER_DATATELLIT, 511, 0, 11)},
};

// ---- Environment sensors -------------------------------------------------------------------
void load_env_para_cfg()
{
    envpara_table_cfg_Typedef t{};
    if (record_file_read(REC_PATH_ENV_PARA, &t, sizeof t) < 0) {
        std::memset(&t, 0, sizeof t);
        cfg_err_read(REC_PATH_ENV_PARA);
    }
    // The count bounds loops over an eight-entry array, so a damaged file with a count of 200 is
    // held to 8.
    if (t.envparaSensorNum > 8) t.envparaSensorNum = 8;
    gEnvParaTableCfg.with([&](envpara_table_cfg_Typedef& c) { c = t; });
}

void save_env_para_cfg(const envpara_table_cfg_Typedef* cfg)
{
    if (cfg == nullptr) return;
    // Bounds the printout only; the record is stored with the count it came with.
    unsigned num = cfg->envparaSensorNum < 8 ? cfg->envparaSensorNum : 8;
    for (unsigned i = 0; i < num; ++i) {
        const envpara_cfg_Typedef& s = cfg->envparaCfg[i];
        std::printf("id: %d, manufacturer: %d\r\n", static_cast<int>(i), s.manufacturer);
        std::printf("id: %d, sensorType: %d\r\n", static_cast<int>(i), s.sensorType);
        std::printf("id: %d, addrCode: %d\r\n", static_cast<int>(i), s.addrCode);
        std::printf("id: %d, baudRate: %d\r\n", static_cast<int>(i), s.baudRate);
    }
    save_record(gEnvParaTableCfg, REC_PATH_ENV_PARA, cfg);
}

StoreGuard<const envpara_table_cfg_Typedef> cnt_get_envpara_cfg_table()
{
    return gEnvParaTableCfg.guard();
}

// Entry i of the table belongs to sensor i of the configuration. A sensor that is skipped leaves a
// zeroed entry in its place instead of moving the later ones up.
void build_env_para_device_table(const envpara_table_cfg_Typedef* cfgP,
                                 tModuleBusRtuDeviceInfo table[MODULE_BUS_RTU_DEVICE_NUM])
{
    // An array parameter is really a pointer, so the size has to be computed from the element
    // count; sizeof table would give the size of a pointer.
    std::memset(table, 0, sizeof(tModuleBusRtuDeviceInfo) * MODULE_BUS_RTU_DEVICE_NUM);
    if (cfgP == nullptr) return;
    // Clamped here as well, because the caller's record need not have passed through the load,
    // which limits the count.
    unsigned num = cfgP->envparaSensorNum < 8 ? cfgP->envparaSensorNum : 8;
    for (unsigned i = 0; i < num; ++i) {
        const envpara_cfg_Typedef& s = cfgP->envparaCfg[i];
        // Both values index envparaDevList, so they are checked before the lookup.
        if (s.manufacturer >= eMODULE_BUS_MANUFACTURER_MAX || s.sensorType >= 8) continue;
        const tEnvParaDeviceInfo& row = envparaDevList[s.manufacturer][s.sensorType];
        tModuleBusRtuDeviceInfo& d = table[i];
        d.manufacturer = s.manufacturer;
        // The configured sensorType is only a column number; the table gets the types value of the
        // row found. Column 2 of the second manufacturer, for example, gives 47 with start
        // register 500 and length 8.
        d.sensorType = row.sensorType;
        d.functionCode = row.functionCode;
        d.registerStartAddress = row.registerStartAddress;
        d.registerLengh = row.registerLengh;
        d.data_parse = row.data_parse;
        d.addrCode = s.addrCode;
        d.baudRate = s.baudRate;
        // The serial framing is the same for each sensor; only address and baud rate come from the
        // configuration.
        d.evenOddBit = 0;
        d.stopBit = 1;
        d.dataBit = 8;
    }
}

// A null configuration still hands over a table, all zero, which replaces the previous one.
void set_env_para_table(const envpara_table_cfg_Typedef* cfgP)
{
    tModuleBusRtuDeviceInfo table[MODULE_BUS_RTU_DEVICE_NUM];
    build_env_para_device_table(cfgP, table);
    sys_state_set_module_bus_rtu_device_table(table);
}

// ---- Channel names and logo -------------------------------------------------------------------
void load_chann_name_cfg()
{
    load_or_create_zero(gChannNameConfig, REC_PATH_CHANN_NAME);
}

void save_chann_name_cfg(const tChannNameConfig* cfg)
{
    save_record(gChannNameConfig, REC_PATH_CHANN_NAME, cfg);
}

StoreGuard<const tChannNameConfig> sys_state_get_chann_name_config()
{
    return gChannNameConfig.guard();
}

void load_pic_upgrade_cfg()
{
    load_or_create_zero(gLogoPicUpgradeInfo, REC_PATH_PIC_UPGRADE);
}

void save_pic_upgrade_cfg(const tMqttLogoPicUpgrade* cfg)
{
    save_record(gLogoPicUpgradeInfo, REC_PATH_PIC_UPGRADE, cfg);
}

StoreGuard<const tMqttLogoPicUpgrade> sys_state_get_pic_upgrade_config()
{
    return gLogoPicUpgradeInfo.guard();
}

// ---- IC-card list head ---------------------------------------------------------------------------
void load_ic_offline_data_cfg()
{
    // Held over both reads, so the two header fields come from the same state of the file as long
    // as its writers take this lock.
    pthread_mutex_lock(&gIcDataSyncCfg.muxLock);
    int32_t sync = 0;
    uint32_t num = 0;
    long n = record_file_read(REC_PATH_IC_DATA, &sync, sizeof sync);
    if (n < 0) {
        gIcDataSyncCfg.syncVal = -1;
        gIcDataSyncCfg.icDataNum = 0;
    } else {
        // Each field is replaced only when its four bytes were read in full; otherwise it keeps
        // its earlier value. The sync value is at offset 0 and the card count at offset 4.
        if (n == static_cast<long>(sizeof sync)) gIcDataSyncCfg.syncVal = sync;
        if (record_file_read(REC_PATH_IC_DATA, &num, sizeof num, 4) == static_cast<long>(sizeof num)) {
            gIcDataSyncCfg.icDataNum = num;
        }
    }
    pthread_mutex_unlock(&gIcDataSyncCfg.muxLock);
}

// Unlike the other guards here this one is not const: the holder may change syncVal and icDataNum
// in place.
StoreGuard<tIcDataSyncConfig> sys_cfg_get_ic_data_sync_cfg()
{
    return StoreGuard<tIcDataSyncConfig>(&gIcDataSyncCfg, &gIcDataSyncCfg.muxLock);
}

// The cards {0x01020304, 5} give twelve bytes: 02 00 00 00, 04 03 02 01, 05 00 00 00. With a count
// of 0, cards is not read and the file holds just the zero count.
int save_lan_ic_list(const uint32_t* cards, uint32_t count)
{
    std::vector<uint8_t> file;
    file.reserve(4 + static_cast<size_t>(count) * 4);
    auto put = [&file](uint32_t v) {
        // Shifting out the low byte first fixes the byte order in the file, whatever the
        // processor's own order is.
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(count);
    for (uint32_t i = 0; i < count; ++i) put(cards[i]);
    if (record_file_replace(REC_PATH_LAN_IC_DATA, file.data(), file.size()) != 0) {
        cfg_err_write(REC_PATH_LAN_IC_DATA);
        return -1;
    }
    return 0;
}

// ---- Open-API account ------------------------------------------------------------------------------
void load_open_api_account_cfg()
{
    tOpenApiAccountInfo a{};
    if (record_file_read(REC_PATH_OPEN_API_ACCOUNT, &a, sizeof a) < 0) {
        // A failed read leaves an empty account in memory, and no file is created for it, unlike
        // the channel names and the logo record.
        std::memset(&a, 0, sizeof a);
        std::printf("no file %s for reading.\n", REC_PATH_OPEN_API_ACCOUNT);
    } else {
        // An older file may have been created readable by all.
        ::chmod(board_path(REC_PATH_OPEN_API_ACCOUNT).c_str(), kSecretMode);
    }
    gOpenApiAccountInfo.with([&](tOpenApiAccountInfo& c) { c = a; });
}

void save_open_api_account_cfg(const tOpenApiAccountInfo* cfg)
{
    save_record(gOpenApiAccountInfo, REC_PATH_OPEN_API_ACCOUNT, cfg, kSecretMode);
}

tOpenApiAccountInfo sys_cfg_get_open_api_account_info()
{
    // Hands out a copy, so the caller can work with the account for long without holding the lock.
    return gOpenApiAccountInfo.copy();
}
