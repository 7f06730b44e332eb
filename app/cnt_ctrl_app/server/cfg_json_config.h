// The server's "Config" message: its command record, parser and handler.
#pragma once

#include <cstdint>

// Stand-in for the command record of the configuration message.
struct tMqttDevCfgCmd {
    uint32_t cfgTypeMask;
};

// 0 when the configuration message is accepted and the record filled, -1
// when it is rejected.
int ParseSrvDevCfgJson(const char* dataP, tMqttDevCfgCmd* devCfgCmdP);
// Carries out every set bit of the record. 0.
int procSrvToDevSpecialCfgCmd(tMqttDevCfgCmd devCfgCmd);
