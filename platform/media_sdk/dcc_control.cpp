// Starting and stopping the demultiplexer task and the decoders, the PSI
// parsers by table, and the module properties of the demultiplexer, the
// decoders and the STC.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media_sdk/demux_internal.h"
#include "platform/media_sdk/rmlibplay_control.h"
#include "platform/media_sdk/rua.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

// The call is traced before its fault is looked up, so it shows in the trace even when it is made
// to fail.
RMstatus traced(const char* call, const std::string& arg = "")
{
    sdk::trace(call, arg);
    return sdk::fault(call);
}

// The last value set for each pair of module id and property id, kept as raw bytes in the size the
// caller gave.
struct Properties {
    std::mutex mutex;
    std::map<std::pair<RMuint32, RMuint32>, std::vector<RMuint8>> values;
};

Properties& properties()
{
    static Properties* p = new Properties;
    return *p;
}

bool known_property(RMuint32 propertyId)
{
    switch (propertyId) {
    case RMAudioDecoderPropertyID_SyncSTCEnable:
    case RMDemuxTaskPropertyID_PidBankPCRPid:
    case RMDemuxTaskPropertyID_TimerSync:
    case RMDemuxTaskPropertyID_PcrDiscontinuity:
    case RMDemuxTaskPropertyID_InputParameters:
    case RMDemuxTaskPropertyID_IdleInputPort:
    case RMDemuxTaskPropertyID_InputPortProtocol:
    case RMDemuxTaskPropertyID_TSSyncLockCount:
    case RMDemuxTaskPropertyID_Flags:
    case RMDemuxTaskPropertyID_TsSkipBytes:
    case RMDemuxTaskPropertyID_FirstPcrOrPtsDetection:
    case RMVideoDecoderPropertyID_StorePreviousVideoHeader:
    case RMSTCPropertyID_DiscontinuityProcessingMethod:
        return true;
    default:
        return false;
    }
}

}  // namespace

namespace sdk {

// RUASetProperty of the playback properties: kept per module, traced as
// "RUASetProperty <property> <first value byte or word>".
RMstatus set_playback_property(RMuint32 moduleId, RMuint32 propertyId, const void* pValue, RMuint32 size)
{
    // An unknown property is turned away before anything is traced or stored.
    if (!known_property(propertyId)) return RM_NOT_IMPLEMENTED;
    RMuint32 first = 0;
    // Only the first four bytes go into the trace, with zeros for those a shorter value lacks: a
    // single byte 0x1F shows as 31. A longer structure is still stored in full below.
    memcpy(&first, pValue, size < sizeof first ? size : sizeof first);
    if (size == 1) first &= 0xFF;
    if (size == 2) first &= 0xFFFF;
    std::string name = "RUASetProperty " + std::to_string(propertyId);
    trace(name, std::to_string(first));
    // The name carries the property id but not the value, so a fault can be aimed at one property
    // whatever it is set to. A failed set keeps the earlier value.
    RMstatus st = fault(name);
    if (st != RM_OK) return st;
    Properties& p = properties();
    std::lock_guard<std::mutex> lock(p.mutex);
    const auto* b = static_cast<const RMuint8*>(pValue);
    p.values[{moduleId, propertyId}] = std::vector<RMuint8>(b, b + size);
    return RM_OK;
}

// After this rm_module_property() returns false for each property until it is set again.
void reset_playback_properties()
{
    Properties& p = properties();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.values.clear();
}

}  // namespace sdk

bool rm_module_property(RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 size)
{
    Properties& p = properties();
    std::lock_guard<std::mutex> lock(p.mutex);
    auto it = p.values.find({moduleId, propertyId});
    if (it == p.values.end()) return false;
    // Clearing first settles a difference in size: 2 stored bytes read into 4 leave the last two
    // at 0, and a longer stored value is cut to size. When nothing was set, the buffer is left
    // untouched.
    memset(pValue, 0, size);
    memcpy(pValue, it->second.data(), it->second.size() < size ? it->second.size() : size);
    return true;
}

// Unlike DCCParsePATSection, the table keeps the network information
// entries (program number 0) in their place.
RMstatus DCCParsePAT(const RMuint8* pSection, RMuint32 size, struct DCCPATInfoType* pPat)
{
    if (pPat == nullptr) return RM_FATALINVALIDPOINTER;
    DCCPATInfoType checked;
    // The section goes through the other parser first, and its bytes are read here only once that
    // has accepted it. Its result also supplies the version field.
    RMstatus st = DCCParsePATSection(pSection, size, &checked);
    if (st != RM_OK) return st;
    DCCPATInfoType pat;
    memset(&pat, 0, sizeof pat);
    pat.version_number_current_next_indicator = checked.version_number_current_next_indicator;
    // The 12-bit section length counts from byte 3 and includes the 4 CRC bytes, so end is where
    // the CRC begins. A length of 13 gives 3 + 13 - 4 = 12, which leaves one entry at bytes 8 to
    // 11.
    RMuint32 end = 3 + ((static_cast<RMuint32>(pSection[1] & 0x0F) << 8) | pSection[2]) - 4;
    for (RMuint32 i = 8; i + 4 <= end; i += 4) {
        // More entries than the table holds is an error, not a cut-off list. The caller's table is
        // written only at the end, so it stays unchanged.
        if (pat.count == DCC_PAT_MAX_PROGRAMS) return RM_PARAMETER_OUT_OF_RANGE;
        pat.program_number[pat.count] = static_cast<RMuint16>((pSection[i] << 8) | pSection[i + 1]);
        // The PID is 13 bits wide and the top three bits are reserved: the bytes 00 01 E1 00 give
        // program 1 with PID 0x100.
        pat.program_map_pid[pat.count] = static_cast<RMuint16>(((pSection[i + 2] & 0x1F) << 8) | pSection[i + 3]);
        ++pat.count;
    }
    *pPat = pat;
    return RM_OK;
}

RMstatus DCCParsePMT(const RMuint8* pSection, RMuint32 size, struct DCCPMTInfoType* pPmt)
{
    return DCCParsePMTSection(pSection, size, pPmt);
}

// Shared by stop and play. A fault returns before the lock is taken, so the task then stays in the
// state it was in.
static RMstatus set_demux_playing(DCCDemuxTask* pTask, bool playing, const char* call)
{
    if (pTask == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced(call);
    if (st != RM_OK) return st;
    std::lock_guard<std::recursive_mutex> lock(pTask->mutex);
    pTask->stopped = !playing;
    // Done under the same lock as the flag, so no other holder of the lock sees the task stopped
    // with this step still to come.
    if (!playing) sdk::demux_drop_held(pTask);
    return RM_OK;
}

RMstatus DCCStopDemuxTask(struct DCCDemuxTask* pTask)
{
    return set_demux_playing(pTask, false, "DCCStopDemuxTask");
}

RMstatus DCCPlayDemuxTask(struct DCCDemuxTask* pTask)
{
    return set_demux_playing(pTask, true, "DCCPlayDemuxTask");
}

// A null task counts as not playing.
RMbool DCCDemuxTaskIsPlaying(struct DCCDemuxTask* pTask)
{
    if (pTask == nullptr) return false;
    std::lock_guard<std::recursive_mutex> lock(pTask->mutex);
    return !pTask->stopped;
}

// The SPU calls keep no state: a pointer that is not null is traced and gets the status of its
// fault, if one is set.
RMstatus DCCStopSPUSource(void* pSource)
{
    return pSource == nullptr ? RM_FATALINVALIDPOINTER : traced("DCCStopSPUSource");
}

RMstatus DCCPlaySPUSource(void* pSource)
{
    return pSource == nullptr ? RM_FATALINVALIDPOINTER : traced("DCCPlaySPUSource");
}

// An overload of the function that takes a DCCMultipleAudioSource pointer. Which one runs depends
// on the declarations the caller sees: this one only traces and leaves the queue and state of a
// source alone.
RMstatus DCCStopMultipleAudioSource(void* pSource)
{
    return pSource == nullptr ? RM_FATALINVALIDPOINTER : traced("DCCStopMultipleAudioSource");
}

RMstatus DCCPlayMultipleAudioSource(void* pSource)
{
    return pSource == nullptr ? RM_FATALINVALIDPOINTER : traced("DCCPlayMultipleAudioSource");
}

// This overload gives no engine id and accepts instances 0 to 3, while the one for an opened
// source accepts only 0.
RMstatus DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(void* pSource, RMuint32 instance, RMuint32* pModuleId)
{
    if (pSource == nullptr || pModuleId == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCMultipleAudioSourceGetSingleDecoderHandleForInstance");
    if (st != RM_OK) return st;
    if (instance > 3) return RM_PARAMETER_OUT_OF_RANGE;
    *pModuleId = EMHWLIB_MODULE(AudioDecoder, instance);
    return RM_OK;
}

// PES entries select program-stream packets by stream id; this
// demultiplexer reads transport streams only, so they carry nothing.
struct DCCDemuxTaskPesEntry {
    DCCDemuxTask* task;
    // A copy, so the caller's profile need not outlive the open call.
    DCCDemuxTaskPesEntryProfile profile;
};

// The entry belongs to the caller until DCCClosePesEntry. On an error *ppEntry is not written.
RMstatus DCCOpenPesEntry(struct DCCDemuxTask* pTask, const struct DCCDemuxTaskPesEntryProfile* pProfile,
                         struct DCCDemuxTaskPesEntry** ppEntry)
{
    if (pTask == nullptr || pProfile == nullptr || ppEntry == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st =
        traced("DCCOpenPesEntry", std::to_string(pProfile->stream_id) + "/" + std::to_string(pProfile->substream_id) +
                                      " in " + std::to_string(pProfile->input_type));
    if (st != RM_OK) return st;
    *ppEntry = new DCCDemuxTaskPesEntry{pTask, *pProfile};
    return RM_OK;
}

RMstatus DCCClosePesEntry(struct DCCDemuxTaskPesEntry* pEntry)
{
    if (pEntry == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced("DCCClosePesEntry", std::to_string(pEntry->profile.stream_id));
    // The entry is not freed when the close fails, so it stays valid and can be closed again.
    if (st != RM_OK) return st;
    delete pEntry;
    return RM_OK;
}

// The connection is only traced. Neither the output nor the entry keeps a pointer to the other, so
// this call sets no order for closing them.
RMstatus DCCConnectOutputToPESEntry(struct DCCDemuxOutput* pOutput, struct DCCDemuxTaskPesEntry* pEntry)
{
    if (pOutput == nullptr || pEntry == nullptr) return RM_FATALINVALIDPOINTER;
    return traced("DCCConnectOutputToPESEntry", std::to_string(pEntry->profile.stream_id));
}
