// The SDK clock: monotonic microseconds, replaceable by tests.
#include <time.h>

#include <atomic>

#include "platform/media_sdk/rm_core.h"
#include "platform/media_sdk/sdk_sim.h"

namespace {

// Holds the optional replacement clock, read atomically on each time query; while it is null,
// CLOCK_MONOTONIC is used. Sleeps ignore it and take real time.
std::atomic<RMuint64 (*)()> g_clock{nullptr};

RMuint64 monotonic_us()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<RMuint64>(ts.tv_sec) * 1000000u + static_cast<RMuint64>(ts.tv_nsec) / 1000u;
}

}  // namespace

RMuint64 RMGetTimeInMicroSeconds()
{
    RMuint64 (*f)() = g_clock.load();
    return f != nullptr ? f() : monotonic_us();
}

void RMMicroSecondSleep(RMuint64 microseconds)
{
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(microseconds / 1000000u);
    ts.tv_nsec = static_cast<long>(microseconds % 1000000u) * 1000;
    // nanosleep stores the unslept remainder in ts when a signal interrupts it, so the loop
    // continues with that and not the full time.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void media_sdk_sim::set_clock(RMuint64 (*nowUs)())
{
    g_clock = nowUs;
}
