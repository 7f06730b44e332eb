// Common configuration messages for all devices: "RfConfig" and
// "UtcTimeConfig".
#pragma once

#include <cstdint>

// Stand-in for the common configuration record.
struct tMqttDevCommCfg {
    uint32_t cfgTypeMask;
};

// 0 when the message is accepted and the record filled, -1 when rejected.
int ParseSrvDevCommCfgJson(const char* dataP, tMqttDevCommCfg* devCommCfgP);
// Carries the record out. 0, or -1 when no bit is set.
int procSrvToDevCommCfgCmd(tMqttDevCommCfg devCommCfg);
