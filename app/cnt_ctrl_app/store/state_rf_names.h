// RF device names and air-mode, brightness and channel names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/state_rf.h"
#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

// Defines the RF device types and the name records, together with the functions that load, save
// and hand them out. The packed structs are written to and read from files as raw bytes, so a
// change of field order or size makes existing files unreadable, and the static_asserts stop such
// a change at build time. Names are read through guards and changed through setters or a load.
typedef enum : uint32_t {
    RF_DEV_TYPE_AIR = 0,
    RF_DEV_TYPE_LED = 1,
    RF_DEV_TYPE_CURTAIN = 2,
    RF_DEV_TYPE_THIRD_SMARTLIGHT = 3,
    RF_DEV_TYPE_SINGLE_PHASE_AIR_SWITCH = 4,
    RF_DEV_TYPE_THREE_PHASE_AIR_SWITCH = 5,
    RF_DEV_TYPE_ENERGY_METER = 6,
    RF_DEV_TYPE_ENV_SENSOR = 7,
    RF_DEV_TYPE_WATER_METER = 8,
    RF_DEV_TYPE_DOOR = 9,
    RF_DEV_TYPE_SOCKET = 10,
    RF_DEV_TYPE_TARVO_SMARTLIGHT = 11,
    RF_DEV_TYPE_LINK_PANEL = 12,
    RF_DEV_TYPE_LARGE_SCREEN = 13,
    // Lies outside the used range because 0 is a real type; it marks an empty entry and is also
    // returned for an index out of range.
    RF_DEV_TYPE_MAX = 255,
} eRfDevType;

// File layouts (little-endian, byte for byte).
#pragma pack(push, 1)
struct tRfDevName {
    // A name may fill all 20 bytes, ten two-byte characters, which leaves no room for a zero byte.
    // Take the length from nameLen and not from strlen.
    char name[20];     // GB2312
    uint32_t nameLen;  // bytes of name
    uint32_t devType;  // eRfDevType, 255 = no device
};
struct tRfDevNameMap {
    tRfDevName devName[CNT_RF_DEV_MAX];
};
struct tRfAirModelCfg {
    int32_t syncVal;  // -2: no table could be loaded
    char airModelName1[32];
    char airModelName2[32];
    char airModelName3[32];
    char airModelName4[32];
    char airModelName5[32];
    char airModelName6[32];
    char airModelName7[32];
};
struct tRfBrightnessCfg {
    // One byte before the names puts them at odd offsets when packed: 1, 33, 65 and 97, with a
    // total of 1 + 4 * 32 = 129.
    uint8_t recvFlag;
    char brightnessName1[32];
    char brightnessName2[32];
    char brightnessName3[32];
    char brightnessName4[32];
};
struct tRfChannelCfg {
    uint8_t recvFlag;
    char channelName1[32];
    char channelName2[32];
    char channelName3[32];
    char channelName4[32];
};
#pragma pack(pop)
static_assert(sizeof(tRfDevName) == 28, "tRfDevName");
static_assert(offsetof(tRfDevName, nameLen) == 20 && offsetof(tRfDevName, devType) == 24, "tRfDevName");
static_assert(sizeof(tRfDevNameMap) == 896, "tRfDevNameMap");
static_assert(sizeof(tRfAirModelCfg) == 228, "tRfAirModelCfg");
// After the 4-byte syncVal, name 2 starts at 4 + 32 = 36 and name 7 at 4 + 6 * 32 = 196.
static_assert(offsetof(tRfAirModelCfg, airModelName2) == 36 && offsetof(tRfAirModelCfg, airModelName7) == 196,
              "tRfAirModelCfg");
static_assert(sizeof(tRfBrightnessCfg) == 129 && offsetof(tRfBrightnessCfg, brightnessName4) == 97, "tRfBrightnessCfg");
static_assert(sizeof(tRfChannelCfg) == 129 && offsetof(tRfChannelCfg, channelName4) == 97, "tRfChannelCfg");

// The bundle the server link's JSON reader fills (natural alignment).
struct tRfDevCfg {
    tRfAirModelCfg modeCfg;
    tRfBrightnessCfg brightnessCfg;
    tRfChannelCfg channelCfg;
    // The packed map has an alignment of 1 and would start at 228 + 129 + 129 = 486. alignas moves
    // it to 488, and 488 + 896 gives the asserted 1384.
    alignas(4) tRfDevNameMap RfDevNameMap;
};
static_assert(offsetof(tRfDevCfg, brightnessCfg) == 228 && offsetof(tRfDevCfg, channelCfg) == 357 &&
                  offsetof(tRfDevCfg, RfDevNameMap) == 488 && sizeof(tRfDevCfg) == 1384,
              "tRfDevCfg");

int load_rf_dev_name_map();
int save_rf_dev_name_map();
void sys_state_reset_rf_dev_name_map();
void sys_state_set_rf_dev_name(uint8_t idx, const tRfDevName* rfDevNameP);
// Empty guard for idx >= 32.
StoreGuard<tRfDevName> sys_state_get_rf_dev_name(uint8_t idx);
uint32_t sys_state_get_rf_dev_type(uint8_t idx);
StoreGuard<tRfDevNameMap> sys_state_get_rf_dev_name_map();
void load_rf_air_model_name_cfg();
void save_rf_air_model_name_cfg(const tRfAirModelCfg* cfgP);
void SetRfCfgBrightnessName(const tRfBrightnessCfg* cfgP);
void SetRfCfgChannelName(const tRfChannelCfg* cfgP);
StoreGuard<tRfAirModelCfg> sys_cfg_get_air_model_name_cfg();
StoreGuard<tRfBrightnessCfg> GetRfCfgBrightnessName();
StoreGuard<tRfChannelCfg> GetRfCfgChannelName();
