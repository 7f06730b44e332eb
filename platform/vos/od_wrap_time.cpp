#include <ctime>

#include "platform/vos/vos_internal.h"

int64_t OdWrap__MonoUs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

tOdTime OdWrap__GetUpTime()
{
    int64_t us = OdWrap__MonoUs() - g_osWrap.bootTimeUs.load();
    uint64_t ms = static_cast<uint64_t>(us / 1000);
    tOdTime t;
    t.high = static_cast<uint32_t>(ms >> 32);
    t.low = static_cast<uint32_t>(ms);
    return t;
}

tOdTime OdWrap__GetSysTime()
{
    return OdWrap__GetUpTime();
}
