// RF device names (rfdevName) and the air-mode, brightness and channel names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/srv_rf_cfg_json.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "lib/records/record_file.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// Keeps RF names in memory and moves them to and from files. The device names have one mutex, and
// the air-mode, brightness and channel tables share another. Loads read into local copies and then
// publish them under the lock, and saves copy out under the lock and write afterwards, so file
// access does not hold up readers. A failed load still replaces the tables in memory, with empty
// ones.
const char* const RF_DEV_NAME_FILE = "/opt/smp86xx/rfdevName";
const char* const RF_AIR_MODEL_FILE = "/opt/smp86xx/rfAirModelCfg";
const char* const RF_AIR_MODEL_JSON_FILE = "/opt/smp86xx/config/rfAirModelJsonCfg";
// Written to syncVal of a zeroed table, so that readers can tell a failed load from a table whose
// names are empty.
constexpr int32_t RF_AIR_MODEL_NOT_LOADED = -2;

std::mutex g_rfNameMutex;
tRfDevNameMap g_rfDevNameMap;

// The three name tables share one lock.
std::mutex g_rfModelMutex;
tRfAirModelCfg gRfAirModelNameCfg;
tRfBrightnessCfg gRfBrightnessNameCfg;
tRfChannelCfg gRfChannelNameCfg;

void reset_name_map(tRfDevNameMap& map)
{
    memset(&map, 0, sizeof(map));
    // Zero is RF_DEV_TYPE_AIR, so after the memset alone every empty entry would read as an air
    // device.
    for (auto& e : map.devName) e.devType = RF_DEV_TYPE_MAX;
}

// Reads up to len bytes; the count read, or -1 when the file does not open.
long read_prefix(const std::string& path, void* buf, size_t len)
{
    FILE* fp = fopen(path.c_str(), "rb");
    if (fp == nullptr) return -1;
    size_t n = fread(buf, 1, len, fp);
    fclose(fp);
    return static_cast<long>(n);
}

}  // namespace

void sys_state_reset_rf_dev_name_map()
{
    std::lock_guard<std::mutex> lock(g_rfNameMutex);
    reset_name_map(g_rfDevNameMap);
}

int load_rf_dev_name_map()
{
    tRfDevNameMap map;
    reset_name_map(map);
    std::string path = board_path(RF_DEV_NAME_FILE);
    // A short file is accepted: 280 bytes fill devices 0..9 (28 bytes each), and the others keep
    // the reset type 255. Only a file that does not open gives -1.
    long n = read_prefix(path, &map, sizeof(map));
    {
        std::lock_guard<std::mutex> lock(g_rfNameMutex);
        g_rfDevNameMap = map;
    }
    if (n < 0) {
        printf("no file open %s for reading.\n", RF_DEV_NAME_FILE);
        return -1;
    }
    return 0;
}

int save_rf_dev_name_map()
{
    tRfDevNameMap map;
    {
        std::lock_guard<std::mutex> lock(g_rfNameMutex);
        map = g_rfDevNameMap;
    }
    // Writes the 896 bytes as they lie in memory, which is why the struct is packed and its size
    // asserted.
    if (record_file_write(RF_DEV_NAME_FILE, &map, sizeof(map)) != 0) {
        PrintErrorLine("Error, cannot open %s for writing.\n", RF_DEV_NAME_FILE);
        return -1;
    }
    return 0;
}

void sys_state_set_rf_dev_name(uint8_t idx, const tRfDevName* rfDevNameP)
{
    if (idx >= CNT_RF_DEV_MAX || rfDevNameP == nullptr) return;
    std::lock_guard<std::mutex> lock(g_rfNameMutex);
    // Changes memory only; the name reaches the file with the next save_rf_dev_name_map.
    g_rfDevNameMap.devName[idx] = *rfDevNameP;
}

StoreGuard<tRfDevName> sys_state_get_rf_dev_name(uint8_t idx)
{
    if (idx >= CNT_RF_DEV_MAX) return StoreGuard<tRfDevName>();
    // The mutex covers the whole map, so a guard on one device also holds up access to the others.
    return StoreGuard<tRfDevName>(&g_rfDevNameMap.devName[idx], g_rfNameMutex);
}

uint32_t sys_state_get_rf_dev_type(uint8_t idx)
{
    // Gives the same answer as an empty entry, so callers need one test for "no device".
    if (idx >= CNT_RF_DEV_MAX) return RF_DEV_TYPE_MAX;
    std::lock_guard<std::mutex> lock(g_rfNameMutex);
    return g_rfDevNameMap.devName[idx].devType;
}

StoreGuard<tRfDevNameMap> sys_state_get_rf_dev_name_map()
{
    return StoreGuard<tRfDevNameMap>(&g_rfDevNameMap, g_rfNameMutex);
}

void load_rf_air_model_name_cfg()
{
    tRfAirModelCfg mode;
    tRfBrightnessCfg brightness;
    tRfChannelCfg channel;
    memset(&mode, 0, sizeof(mode));
    memset(&brightness, 0, sizeof(brightness));
    memset(&channel, 0, sizeof(channel));

    struct stat st;
    // The existence of the JSON file decides the source. If it exists but does not load, the raw
    // record is not tried and the tables stay empty with syncVal -2.
    if (stat(board_path(RF_AIR_MODEL_JSON_FILE).c_str(), &st) != 0) {
        // The raw record holds the air-mode names alone, so brightness and channel stay zeroed on
        // this path.
        if (read_prefix(board_path(RF_AIR_MODEL_FILE), &mode, sizeof(mode)) < 0) {
            mode.syncVal = RF_AIR_MODEL_NOT_LOADED;
            PrintErrorLine("Error, cannot open %s for reading.\n", RF_AIR_MODEL_FILE);
        }
    } else {
        tRfDevCfg bundle;
        memset(&bundle, 0, sizeof(bundle));
        if (LoadRfModelNameCfgJson(&bundle) != 0) {
            mode.syncVal = RF_AIR_MODEL_NOT_LOADED;
            PrintErrorLine("Error, open %s for reading error.\n", RF_AIR_MODEL_JSON_FILE);
        } else {
            // Three of the four parts of the bundle are taken over; its device name map is left
            // out, so g_rfDevNameMap does not change here.
            mode = bundle.modeCfg;
            brightness = bundle.brightnessCfg;
            channel = bundle.channelCfg;
        }
    }

    std::lock_guard<std::mutex> lock(g_rfModelMutex);
    gRfAirModelNameCfg = mode;
    gRfBrightnessNameCfg = brightness;
    gRfChannelNameCfg = channel;
}

void save_rf_air_model_name_cfg(const tRfAirModelCfg* cfgP)
{
    if (cfgP == nullptr) return;
    tRfAirModelCfg copy = *cfgP;
    {
        std::lock_guard<std::mutex> lock(g_rfModelMutex);
        // Memory is updated before the write, so if the write fails the new names stay in use
        // until the next load.
        gRfAirModelNameCfg = copy;
    }
    if (record_file_write(RF_AIR_MODEL_FILE, &copy, sizeof(copy)) != 0) {
        PrintErrorLine("Error, cannot open %s for writing.\n", RF_AIR_MODEL_FILE);
    }
}

void SetRfCfgBrightnessName(const tRfBrightnessCfg* cfgP)
{
    if (cfgP == nullptr) return;
    std::lock_guard<std::mutex> lock(g_rfModelMutex);
    // Not written to a file here, unlike the air-mode names: the next load_rf_air_model_name_cfg
    // replaces it.
    gRfBrightnessNameCfg = *cfgP;
}

void SetRfCfgChannelName(const tRfChannelCfg* cfgP)
{
    if (cfgP == nullptr) return;
    std::lock_guard<std::mutex> lock(g_rfModelMutex);
    gRfChannelNameCfg = *cfgP;
}

StoreGuard<tRfAirModelCfg> sys_cfg_get_air_model_name_cfg()
{
    return StoreGuard<tRfAirModelCfg>(&gRfAirModelNameCfg, g_rfModelMutex);
}

StoreGuard<tRfBrightnessCfg> GetRfCfgBrightnessName()
{
    return StoreGuard<tRfBrightnessCfg>(&gRfBrightnessNameCfg, g_rfModelMutex);
}

StoreGuard<tRfChannelCfg> GetRfCfgChannelName()
{
    return StoreGuard<tRfChannelCfg>(&gRfChannelNameCfg, g_rfModelMutex);
}
