// VCXO limits and STC compensation per clock.
#include "platform/media_sdk/vcxo.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/media_sdk/demux.h"
#include "platform/media_sdk/rm_core.h"
#include "platform/media_sdk/rmlibplay.h"
#include "platform/media_sdk/sdk_internal.h"
#include "platform/media_sdk/stc.h"

namespace {

// Everything kept for one clock. The limits start at 0, so the correction is clamped to 0 ppm
// until DCCVCXOSetParameters raises PPMLimit.
struct Vcxo {
    DCCVCXOParameters limits = {0, 0};
    DCCVCXOStcCompState comp = {};
    RMuint64 startUs = 0;
    // False until the first step after the start delay has stored baseOffsetUs and baseUs; a start
    // clears it again.
    bool based = false;
    RMint64 baseOffsetUs = 0;  // STC minus PCR when the compensation began
    RMuint64 baseUs = 0;
};

std::mutex gMutex;
// Made on first use and not destroyed at exit. Callers hold gMutex. Indexing with [] adds an entry
// for a new clock, while find() leaves the map as it was.
std::map<RMSTC*, Vcxo>& vcxos()
{
    static auto* m = new std::map<RMSTC*, Vcxo>;
    return *m;
}

// The null check comes first, so a null clock is neither traced nor put to sdk::fault. A result
// other than RM_OK ends the calling function before it touches the map.
RMstatus checked(const char* call, RMSTC* stc)
{
    if (stc == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace(call);
    return sdk::fault(call);
}

}  // namespace

RMstatus DCCVCXOGetParameters(void* pVCXO, struct DCCVCXOParameters* pParameters)
{
    auto* pStc = static_cast<RMSTC*>(pVCXO);
    if (pParameters == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = checked("DCCVCXOGetParameters", pStc);
    if (st != RM_OK) return st;
    std::lock_guard<std::mutex> lock(gMutex);
    *pParameters = vcxos()[pStc].limits;
    return RM_OK;
}

RMstatus DCCVCXOSetParameters(void* pVCXO, const struct DCCVCXOParameters* pParameters)
{
    auto* pStc = static_cast<RMSTC*>(pVCXO);
    if (pParameters == nullptr) return RM_FATALINVALIDPOINTER;
    // DCCVCXOStcCompRun clamps between -PPMLimit and PPMLimit, a range that holds together only
    // for a limit of 0 or more.
    if (pParameters->PPMLimit < 0 || pParameters->PPMPerHourLimit < 0) return RM_PARAMETER_OUT_OF_RANGE;
    RMstatus st = checked("DCCVCXOSetParameters", pStc);
    if (st != RM_OK) return st;
    std::lock_guard<std::mutex> lock(gMutex);
    vcxos()[pStc].limits = *pParameters;
    return RM_OK;
}

RMstatus DCCVCXOStcCompSetParameters(struct RMSTC* pStc, const struct DCCVCXOStcCompParameters* pParameters)
{
    if (pParameters == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = checked("DCCVCXOStcCompSetParameters", pStc);
    if (st != RM_OK) return st;
    // DecoderModuleId has room for 10 ids, so a count of 10 is still accepted.
    if (pParameters->NbDecoderModuleId > 10) return RM_PARAMETER_OUT_OF_RANGE;
    std::lock_guard<std::mutex> lock(gMutex);
    Vcxo& v = vcxos()[pStc];
    v.comp.parameters = *pParameters;
    v.comp.configured = 1;
    return RM_OK;
}

// Starting again while running restarts the delay and drops the old base, but keeps the correction
// already applied.
RMstatus DCCVCXOStcCompStart(struct RMSTC* pStc)
{
    RMstatus st = checked("DCCVCXOStcCompStart", pStc);
    if (st != RM_OK) return st;
    std::lock_guard<std::mutex> lock(gMutex);
    Vcxo& v = vcxos()[pStc];
    if (!v.comp.configured) return RM_INVALIDMODE;
    v.comp.running = 1;
    v.startUs = RMGetTimeInMicroSeconds();
    v.based = false;
    return RM_OK;
}

RMstatus DCCVCXOStcCompRun(struct RMSTC* pStc)
{
    if (pStc == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCVCXOStcCompRun");
    if (st != RM_OK) return st;
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = vcxos().find(pStc);
    if (it == vcxos().end() || !it->second.comp.running) return RM_OK;
    Vcxo& v = it->second;
    ++v.comp.runs;
    RMuint64 now = RMGetTimeInMicroSeconds();
    // StartDelayMs is widened before the multiplication, as a long delay in microseconds would
    // overflow 32 bits.
    if (now - v.startUs < static_cast<RMuint64>(v.comp.parameters.StartDelayMs) * 1000) return RM_OK;
    RMLibPlaySource* src = v.comp.parameters.pDemuxSource;
    RMuint64 pcr27 = 0;
    if (src == nullptr || !DCCGetDemuxLastPCR(static_cast<DCCDemuxTask*>(src->source), &pcr27)) return RM_OK;
    RMint64 stcUs = 0;
    if (RMSTCGetTime(pStc, &stcUs, 1000000) != RM_OK) return RM_OK;
    // The PCR counts at 27 MHz, so dividing by 27 gives microseconds: 27000000 ticks become
    // 1000000 us.
    RMint64 offset = stcUs - static_cast<RMint64>(pcr27 / 27);
    // The first usable offset is the reference. A constant distance between STC and PCR is
    // therefore left alone; only its change counts as drift.
    if (!v.based) {
        v.based = true;
        v.baseOffsetUs = offset;
        v.baseUs = now;
        return RM_OK;
    }
    RMuint64 elapsed = now - v.baseUs;
    // Waits for a full second of measurement, which also keeps the divisor below away from zero.
    if (elapsed < 1000000) return RM_OK;
    // The clock ran fast by drift ppm since the base: slow it by as much.
    RMint64 drift = (offset - v.baseOffsetUs) * 1000000 / static_cast<RMint64>(elapsed);
    RMint64 limit = v.limits.PPMLimit;  // not negative
    // If the offset grew by 500 us in 10 s, drift is 500 * 1000000 / 10000000 = 50 ppm and the
    // wanted correction -50. With a PPMLimit of 30 it becomes -30, and the speed below
    // 999970/1000000.
    RMint32 ppm = static_cast<RMint32>(std::max(-limit, std::min(limit, -drift)));
    if (ppm != v.comp.correctionPpm) {
        v.comp.correctionPpm = ppm;
        RMSTCSetSpeed(pStc, 1000000 + ppm, 1000000);
    }
    return RM_OK;
}

// Puts the speed back to 1/1 if a correction was in force, then erases the whole entry. The limits
// and parameters go with it, so the next start gives RM_INVALIDMODE until
// DCCVCXOStcCompSetParameters is called again.
RMstatus DCCVCXOStcCompStop(struct RMSTC* pStc)
{
    RMstatus st = checked("DCCVCXOStcCompStop", pStc);
    if (st != RM_OK) return st;
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = vcxos().find(pStc);
    if (it == vcxos().end()) return RM_OK;
    if (it->second.comp.correctionPpm != 0) RMSTCSetSpeed(pStc, 1, 1);
    vcxos().erase(it);
    return RM_OK;
}

RMstatus DCCVCXOStcCompGetState(struct RMSTC* pStc, struct DCCVCXOStcCompState* pState)
{
    if (pStc == nullptr || pState == nullptr) return RM_FATALINVALIDPOINTER;
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = vcxos().find(pStc);
    if (it == vcxos().end()) return RM_ERROR;
    *pState = it->second.comp;
    return RM_OK;
}
