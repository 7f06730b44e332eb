// Projector input selection commands.
#pragma once

#include <cstdint>

// The command slot selecting input `input` on projector `prj` (0 first,
// 1 HDBaseT). Not built yet: null (no command).
const uint8_t* cnt_get_prj_input_channel(int prj, int input);
