// Common configuration messages of all controllers: "RfConfig" (school-wide
// mode names and RF device list) and "UtcTimeConfig" (the current time).
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/state_rf_names.h"

struct json_object;

struct tUtcTimeCfg {
    double timeStamp;  // seconds since 1970-01-01 UTC
};

// Bits of cfgTypeMask.
enum : uint32_t {
    eCOMM_CFG_TYPE_AIR_MODE_NAME = 1u << 0,
    eCOMM_CFG_TYPE_RF_DEV_NAME = 1u << 1,
    eCOMM_CFG_TYPE_UTC_TIME = 1u << 2,
};

struct tMqttDevCommCfg {
    uint32_t cfgTypeMask;
    tRfDevCfg rfDevCfg;
    tUtcTimeCfg utcTimeCfg;
};

// Times before 2020-01-01 00:00:00 UTC, or beyond the 32-bit seconds the
// manager takes, are refused.
constexpr double UTC_TIME_FLOOR = 1577836800.0;
constexpr double UTC_TIME_CEILING = 2147483647.0;
// A clock this many seconds off or more is set.
constexpr int64_t UTC_TIME_MAX_DRIFT = 3;

// Clears cfgP and reads the message text into it; 0 accepted, -1 rejected.
int ParseSrvDevCommCfgJson(const char* dataP, tMqttDevCommCfg* cfgP);
// The same for a message already parsed (null: -1).
int ParseSrvDevCommCfgObj(json_object* root, tMqttDevCommCfg* cfgP);
// Carries out the set bits; the result of the last one, or -1 with none set.
int procSrvToDevCommCfgCmd(const tMqttDevCommCfg& cfg);
