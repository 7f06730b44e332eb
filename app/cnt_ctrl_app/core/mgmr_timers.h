// Countdowns and counters of the manager, advanced by the one-second tick.
#pragma once

#include <cstdint>

struct tMgmrTimers {
};
