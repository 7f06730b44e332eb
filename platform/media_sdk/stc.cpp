// Software system time clock: time = base + elapsed SDK time x speed while
// playing; read in any resolution.
#include "platform/media_sdk/stc.h"

#include <mutex>
#include <new>

#include "platform/media_sdk/audio_internal.h"
#include "platform/media_sdk/rm_core.h"

// Keeps a clock without a thread or timer: a reading is worked out on demand from a stored base
// time and the SDK time elapsed since then, scaled by N/M. Calls that change the time, the speed
// or the running state first store a new base, so earlier time keeps the speed it ran at. While
// paused, the base alone is the time. The mutex in each clock guards its fields, but closing
// deletes the clock, so no other call may still be using it then.
struct RMSTC {
    std::mutex mutex;
    RMuint32 resolution = 90000;
    // Time in microseconds at the last change, and the SDK clock then.
    RMint64 baseUs = 0;
    RMuint64 sinceUs = 0;
    bool playing = false;
    RMint32 N = 1;
    RMuint32 M = 1;
};

namespace {

// Current time in microseconds; caller holds the lock.
RMint64 now_us(const RMSTC* s)
{
    if (!s->playing) return s->baseUs;
    RMint64 elapsed = static_cast<RMint64>(RMGetTimeInMicroSeconds() - s->sinceUs);
    // Multiplying before dividing keeps the fraction of the speed. With base 2000000, 1000000
    // elapsed and speed 3/2, the result is 3500000.
    return s->baseUs + elapsed * s->N / static_cast<RMint64>(s->M);
}

void rebase(RMSTC* s)
{
    // The base has to be computed first, because now_us() still needs the old sinceUs; the other
    // order would lose the elapsed time.
    s->baseUs = now_us(s);
    s->sinceUs = RMGetTimeInMicroSeconds();
}

}  // namespace

RMstatus RMSTCOpen(struct RMSTC** ppStc)
{
    if (ppStc == nullptr) return RM_FATALINVALIDPOINTER;
    *ppStc = new (std::nothrow) RMSTC;
    return *ppStc != nullptr ? RM_OK : RM_FATALOUTOFMEMORY;
}

RMstatus RMSTCClose(struct RMSTC* pStc)
{
    if (pStc == nullptr) return RM_FATALINVALIDPOINTER;
    // Runs while the clock still exists; after the delete the pointer is dead.
    sdk::stc_forget(pStc);
    delete pStc;
    return RM_OK;
}

RMstatus RMSTCSetTimeResolution(struct RMSTC* pStc, RMuint32 ticksPerSecond)
{
    if (pStc == nullptr) return RM_FATALINVALIDPOINTER;
    if (ticksPerSecond == 0) return RM_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(pStc->mutex);
    // Changes only what RMSTCGetTimeResolution() reports. Setting and reading the time use the
    // resolution passed with the call.
    pStc->resolution = ticksPerSecond;
    return RM_OK;
}

RMstatus RMSTCGetTimeResolution(struct RMSTC* pStc, RMuint32* pTicksPerSecond)
{
    if (pStc == nullptr || pTicksPerSecond == nullptr) return RM_FATALINVALIDPOINTER;
    std::lock_guard<std::mutex> lock(pStc->mutex);
    *pTicksPerSecond = pStc->resolution;
    return RM_OK;
}

RMstatus RMSTCSetTime(struct RMSTC* pStc, RMint64 time, RMuint32 resolution)
{
    if (pStc == nullptr) return RM_FATALINVALIDPOINTER;
    if (resolution == 0) return RM_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(pStc->mutex);
    // Ticks become microseconds: 180000 ticks at 90000 per second give 2000000. The product with
    // 1000000 must fit in 64 bits.
    pStc->baseUs = time * 1000000 / static_cast<RMint64>(resolution);
    // Restarts the elapsed count, or a running clock would add the time before this call to the
    // new value. Whether it runs does not change.
    pStc->sinceUs = RMGetTimeInMicroSeconds();
    return RM_OK;
}

RMstatus RMSTCGetTime(struct RMSTC* pStc, RMint64* pTime, RMuint32 resolution)
{
    if (pStc == nullptr || pTime == nullptr) return RM_FATALINVALIDPOINTER;
    if (resolution == 0) return RM_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(pStc->mutex);
    *pTime = now_us(pStc) * static_cast<RMint64>(resolution) / 1000000;
    return RM_OK;
}

RMbool RMSTCIsPlaying(struct RMSTC* pStc)
{
    if (pStc == nullptr) return false;
    std::lock_guard<std::mutex> lock(pStc->mutex);
    return pStc->playing;
}

RMstatus RMSTCPlay(struct RMSTC* pStc)
{
    if (pStc == nullptr) return RM_FATALINVALIDPOINTER;
    std::lock_guard<std::mutex> lock(pStc->mutex);
    // A repeated play must not move sinceUs, which would drop the time run since the first one.
    if (!pStc->playing) {
        pStc->sinceUs = RMGetTimeInMicroSeconds();
        pStc->playing = true;
    }
    return RM_OK;
}

RMstatus RMSTCPause(struct RMSTC* pStc)
{
    if (pStc == nullptr) return RM_FATALINVALIDPOINTER;
    std::lock_guard<std::mutex> lock(pStc->mutex);
    // Must come before playing is cleared, as now_us() returns just the old base for a stopped
    // clock. Pausing again leaves the time unchanged.
    rebase(pStc);
    pStc->playing = false;
    return RM_OK;
}

RMstatus RMSTCStop(struct RMSTC* pStc)
{
    return RMSTCPause(pStc);
}

RMstatus RMSTCSetSpeed(struct RMSTC* pStc, RMint32 N, RMuint32 M)
{
    if (pStc == nullptr) return RM_FATALINVALIDPOINTER;
    // M is a divisor, and a zero or negative N would stop the clock or run it backwards.
    if (N <= 0 || M == 0) return RM_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(pStc->mutex);
    // Settles the time so far at the old speed. After 10 s at 1/1, a switch to 2/1 goes on from 10
    // s instead of jumping to 20 s.
    rebase(pStc);
    pStc->N = N;
    pStc->M = M;
    return RM_OK;
}
