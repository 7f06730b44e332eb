// Module properties of the audio side: the STC read through its module id,
// the VCXO clock switch, the audio engine's frequencies and the decoder state.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/media_sdk/audio_dcc.h"
#include "platform/media_sdk/audio_internal.h"
#include "platform/media_sdk/rua.h"
#include "platform/media_sdk/sdk_internal.h"
#include "platform/media_sdk/stc.h"

namespace {

// The two maps mirror each other, id to clock and clock to id, so an entry goes into both or out
// of both under the mutex. A clock gets in the first time its module id is asked for.
struct StcRegistry {
    std::mutex mutex;
    std::map<RMuint32, struct RMSTC*> byId;
    std::map<struct RMSTC*, RMuint32> ids;
    RMuint32 next = 0;
};

StcRegistry& stcs()
{
    // Allocated once and not deleted, so calls made while static objects are being destroyed still
    // find a live registry.
    static StcRegistry* r = new StcRegistry;
    return *r;
}

struct RMSTC* stc_by_id(RMuint32 moduleId)
{
    StcRegistry& r = stcs();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byId.find(moduleId);
    return it == r.byId.end() ? nullptr : it->second;
}

// The low byte of a module id is its category and the bits above it tell instances apart: 0x127
// and 0x227 both give 0x27, which is STCModule (39).
RMuint32 category(RMuint32 moduleId)
{
    return moduleId & 0xFF;
}

}  // namespace

RMstatus DCCSTCGetModuleId(struct RMSTC* pStc, RMuint32* pModuleId)
{
    if (pStc == nullptr || pModuleId == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCSTCGetModuleId");
    if (st != RM_OK) return st;
    StcRegistry& r = stcs();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A clock keeps the id it got first, so repeated calls agree until stc_forget() removes it.
    auto it = r.ids.find(pStc);
    if (it == r.ids.end()) {
        // The index has 24 bits because the category takes the other 8. The counter runs on after
        // a clock is forgotten, so a stale id finds nothing instead of a newer clock, until
        // 16777216 ids have been given out.
        RMuint32 id = EMHWLIB_MODULE(STCModule, r.next++ & 0xFFFFFF);
        it = r.ids.emplace(pStc, id).first;
        r.byId[id] = pStc;
    }
    *pModuleId = it->second;
    return RM_OK;
}

namespace sdk {

// Without this a new clock allocated at the same address would inherit the old id. A clock whose
// id was not asked for has no entry, which is no error.
void stc_forget(struct RMSTC* pStc)
{
    StcRegistry& r = stcs();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.ids.find(pStc);
    if (it == r.ids.end()) return;
    r.byId.erase(it->second);
    r.ids.erase(it);
}

// The property id alone decides the return value: a known property on the wrong module still
// returns true, with the error in *st. False leaves *st unwritten.
bool audio_set_property(RMuint32 moduleId, RMuint32 propertyId, const void* pValue, RMuint32 valueSize, RMstatus* st)
{
    switch (propertyId) {
    case RMSTCPropertyID_DiscontinuityProcessingMethod:
        *st = stc_by_id(moduleId) == nullptr ? RM_ERROR : valueSize == sizeof(RMuint32) ? RM_OK : RM_INVALID_PARAMETER;
        return true;
    case RMVCXOPropertyID_DisconnectClock:
        *st = category(moduleId) == VCXO && valueSize == sizeof(RMuint32) ? RM_OK : RM_INVALID_PARAMETER;
        return true;
    case RMAudioEnginePropertyID_SampleFrequencyFromStream:
    case RMAudioEnginePropertyID_SampleFrequency:
    case RMAudioEnginePropertyID_SampleFrequencyFromSource: {
        if (category(moduleId) != AudioEngine) {
            *st = RM_INVALID_PARAMETER;
            return true;
        }
        *st = fault("RUASetProperty audio engine");
        // The frequency is only traced and changes no playback, since the decoder source takes its
        // rate from the profile it was opened with.
        if (*st == RM_OK && propertyId == RMAudioEnginePropertyID_SampleFrequency && valueSize == sizeof(RMuint32)) {
            RMuint32 hz;
            memcpy(&hz, pValue, sizeof hz);
            trace("AudioEngine SampleFrequency", std::to_string(hz));
        }
        return true;
    }
    default:
        return false;
    }
}

bool audio_get_property(RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 valueSize, RMstatus* st)
{
    if (propertyId == RMSTCPropertyID_StcTimeResolution) {
        struct RMSTC* stc = stc_by_id(moduleId);
        RMuint32 resolution = 0;
        *st = valueSize != sizeof resolution ? RM_INVALID_PARAMETER
              : stc == nullptr               ? RM_ERROR
                                             : RMSTCGetTimeResolution(stc, &resolution);
        // The value is copied out only on success, so a failed get leaves the caller's buffer as
        // it was.
        if (*st == RM_OK) memcpy(pValue, &resolution, sizeof resolution);
        return true;
    }
    if (propertyId == RMAudioDecoderPropertyID_State) {
        RMuint32 state = 0;
        *st = category(moduleId) != AudioDecoder || valueSize != sizeof state ? RM_INVALID_PARAMETER
                                                                              : audio_decoder_state(&state);
        if (*st == RM_OK) memcpy(pValue, &state, sizeof state);
        return true;
    }
    return false;
}

bool audio_exchange_property(RMuint32 moduleId, RMuint32 propertyId, const void* pIn, RMuint32 inSize, void* pOut,
                             RMuint32 outSize, RMstatus* st)
{
    if (propertyId != RMSTCPropertyID_TimeInfo) return false;
    struct RMSTC* stc = stc_by_id(moduleId);
    RMuint32 resolution = 0;
    // The sizes are checked before pIn is read. The resolution is the number of ticks per second
    // wanted: with 90000 a clock at two seconds gives 180000.
    if (inSize != sizeof resolution || outSize != sizeof(RMuint64)) {
        *st = RM_INVALID_PARAMETER;
        return true;
    }
    memcpy(&resolution, pIn, sizeof resolution);
    RMint64 time = 0;
    *st = stc == nullptr ? RM_ERROR : fault("RMSTCPropertyID_TimeInfo");
    if (*st == RM_OK) *st = RMSTCGetTime(stc, &time, resolution);
    if (*st == RM_OK) {
        // A negative clock time keeps its bit pattern, so a caller has to cast back to a signed
        // type to see it.
        RMuint64 t = static_cast<RMuint64>(time);
        memcpy(pOut, &t, sizeof t);
    }
    return true;
}

}  // namespace sdk
