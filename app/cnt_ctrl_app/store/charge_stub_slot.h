// The charging-stand slot of a microphone.
#pragma once

#include <cstdint>

// The slot (0..3) holding micId, else the first offline slot with micId 0.
// 0 with the slot in *retIdxP; -1 for a null retIdxP or when neither exists.
int GetMicStateIdx(uint32_t micId, uint8_t* retIdxP);
