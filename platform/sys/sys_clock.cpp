/*
 * Gives the program one replaceable time source, by default the system's monotonic and wall
 * clocks.
 */
#include "platform/sys/sys.h"

#include <ctime>

namespace {

class RealClock : public SysClock {
   public:
    uint64_t mono_ms() override
    {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    }
    time_t wall_s() override { return time(nullptr); }
};

RealClock g_realClock;
SysClock* g_clock = &g_realClock;

}  // namespace

SysClock& sys_clock()
{
    return *g_clock;
}

void sys_clock_set(SysClock* clock)
{
    // The pointer is kept without ownership, so an installed clock must outlive its use.
    g_clock = clock != nullptr ? clock : &g_realClock;
}
