// A transparent serial transmission command or response: the record the server
// sends, the manager writes to the USB-serial port and the answer carries back.
#pragma once

#include <cstdint>

constexpr unsigned TRANSPARENT_CMD_MAX = 256;

// Packed: the manager message carries it byte for byte.
#pragma pack(push, 1)
struct tTransparentTransmissionCmd {
    uint8_t id;
    uint32_t resIndex;
    uint32_t len;  // bytes used in cmd, at most TRANSPARENT_CMD_MAX
    uint8_t cmd[TRANSPARENT_CMD_MAX];
};
#pragma pack(pop)
static_assert(sizeof(tTransparentTransmissionCmd) == 265, "tTransparentTransmissionCmd");
