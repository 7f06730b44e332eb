// Run helpers of the playback library for demultiplexing plug-ins.
#include "platform/media_sdk/rmlibplay_run.h"

#include <map>
#include <mutex>
#include <new>
#include <string>

#include "platform/media_sdk/demux_sim.h"
#include "platform/media_sdk/rm_core.h"
#include "platform/media_sdk/sdk_internal.h"
#include "platform/media_sdk/stc.h"

namespace {

// Leaves a trace entry even when the fault then refuses the call. Callers change the handle only
// after RM_OK.
RMstatus traced(const char* call, const std::string& arg = "")
{
    sdk::trace(call, arg);
    return sdk::fault(call);
}

// Per-handle bookkeeping of the library.
struct RunState {
    // Zero means that no periodic notice has been due yet, which lets the first call through at
    // once.
    RMuint64 lastPeriodicUs = 0;
    // Indexed by device_slot: 0 for video, 1 for audio.
    RMLibPlayDeviceStatistics stats[2] = {};  // video, audio
};

// Guards the map and the RunState entries in it. It is not recursive, so framework callbacks must
// run with it released.
std::mutex gMutex;
std::map<const RMLibPlayHandle*, RunState>& run_states()
{
    // The map is created on first use and never deleted, so it outlives static destructors at
    // exit. The returned reference carries no lock; callers hold gMutex while using it.
    static auto* m = new std::map<const RMLibPlayHandle*, RunState>;
    return *m;
}

// Other devices give -1, which callers must reject before indexing stats.
int device_slot(RMuint32 device)
{
    return device == RMLibPlay_device_video ? 0 : device == RMLibPlay_device_audio ? 1 : -1;
}

}  // namespace

// Null stands both for a missing handle and for a playback without an open clock, so callers need
// just one test.
struct RMSTC* rmlibplay_stc_of(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr || pHandle->pSTCSource == nullptr) return nullptr;
    return static_cast<RMSTC*>(pHandle->pSTCSource->source);
}

RMstatus rmlibplay_demux_common_open_stc(struct RMLibPlayHandle* pHandle, RMuint32 which)
{
    if (pHandle == nullptr || pHandle->profile.rmlibplay_get_stc == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced("rmlibplay_demux_common_open_stc", std::to_string(which));
    if (st != RM_OK) return st;
    // A clock already open is kept and the second open refused. Replacing it would lose the
    // pointer that close has to release.
    if (pHandle->pSTCSource != nullptr) return RM_INVALIDMODE;
    RMSTC* stc = nullptr;
    st = pHandle->profile.rmlibplay_get_stc(pHandle->callback_context, &stc, 90000);
    if (st != RM_OK) return st;
    // The handle owns this small wrapper while the framework provides the clock inside it. Close
    // therefore deletes the wrapper but hands the clock back through the release callback.
    auto* source = new (std::nothrow) RMLibPlaySource;
    if (source == nullptr) return RM_FATALOUTOFMEMORY;
    source->source = stc;
    pHandle->pSTCSource = source;
    return RM_OK;
}

RMstatus rmlibplay_demux_common_close_stc(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced("rmlibplay_demux_common_close_stc");
    // Closing without an open clock returns RM_OK, so close can be called twice.
    if (st != RM_OK || pHandle->pSTCSource == nullptr) return st;
    // Must be fetched before the wrapper is deleted, since the clock pointer is stored in it.
    RMSTC* stc = rmlibplay_stc_of(pHandle);
    if (pHandle->profile.rmlibplay_release_stc != nullptr) {
        st = pHandle->profile.rmlibplay_release_stc(pHandle->callback_context, stc);
    }
    // The wrapper goes even when the release callback failed. The caller gets that failure as
    // status, yet the handle is ready for a new open.
    delete pHandle->pSTCSource;
    pHandle->pSTCSource = nullptr;
    return st;
}

RMstatus rmlibplay_demux_common_open_demux_task(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr || pHandle->profile.rmlibplay_get_demux_task == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced("rmlibplay_demux_common_open_demux_task");
    if (st != RM_OK) return st;
    if (pHandle->pDemuxSource != nullptr) return RM_INVALIDMODE;
    RMLibPlaySource* source = nullptr;
    st = pHandle->profile.rmlibplay_get_demux_task(pHandle->callback_context, &source);
    if (st != RM_OK) return st;
    // The source must also contain a task. Otherwise pDemuxSource stays null and the playback
    // still counts as having no demultiplexer.
    if (source == nullptr || source->source == nullptr) return RM_FATALINVALIDPOINTER;
    // Unlike the clock's wrapper, this object comes from the framework, so close gives it back and
    // does not delete it.
    pHandle->pDemuxSource = source;
    return RM_OK;
}

RMstatus rmlibplay_demux_common_close_demux_task(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced("rmlibplay_demux_common_close_demux_task");
    if (st != RM_OK || pHandle->pDemuxSource == nullptr) return st;
    // The filters belong to the task, so they are dropped while the task is still there, before
    // the framework takes it back.
    sdk::drop_custom_pid_filters(pHandle);
    if (pHandle->profile.rmlibplay_release_demux_task != nullptr) {
        st = pHandle->profile.rmlibplay_release_demux_task(pHandle->callback_context, pHandle->pDemuxSource);
    }
    pHandle->pDemuxSource = nullptr;
    return st;
}

// Tells the plug-in when to end buffering: once a quarter of the DMA pool has been sent or one
// second has passed, whichever comes first. *pLeave is written only when RM_OK is returned.
RMstatus rmlibplay_internal_check_buffering_state(struct RMLibPlayHandle* pHandle, RMuint32 sizeToSend, RMbool* pLeave)
{
    if (pHandle == nullptr || pLeave == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("rmlibplay_internal_check_buffering_state");
    if (st != RM_OK) return st;
    // The bytes about to be sent count already in this check. The counter is not reset here.
    pHandle->bufferize_byte_counter += sizeToSend;
    // Widened to 64 bits before the shift so that a large pool does not overflow. With 32 buffers
    // of log2 size 15 the pool is 1048576 bytes, and buffering ends at 262144. A pool of 0 bytes
    // ends it at the first check.
    RMuint64 poolBytes = static_cast<RMuint64>(pHandle->playback_options.dmapool_count)
                         << pHandle->playback_options.dmapool_log2size;
    // Milliseconds, the unit of bufferize_time_ref_ms. A reference of 0 means not started and is
    // set to now, so the one-second limit runs from that check.
    RMuint64 nowMs = RMGetTimeInMicroSeconds() / 1000;
    // A stage the plug-in entered by itself starts at its first check.
    if (pHandle->bufferize_time_ref_ms == 0) pHandle->bufferize_time_ref_ms = nowMs;
    *pLeave = pHandle->bufferize_byte_counter * 4 >= poolBytes || nowMs >= pHandle->bufferize_time_ref_ms + 1000;
    return RM_OK;
}

// Meant to be called often: it passes the playback status to the framework at most about once a
// second per handle and returns RM_OK for the calls in between.
RMstatus rmlibplay_periodic_task(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    RMuint64 now = RMGetTimeInMicroSeconds();
    {
        // The lock ends with this block, before the framework is called. A callback that asks for
        // statistics takes the same mutex and would deadlock if it were still held.
        std::lock_guard<std::mutex> lock(gMutex);
        RunState& r = run_states()[pHandle];
        if (r.lastPeriodicUs != 0 && now - r.lastPeriodicUs < 1000000) return RM_OK;
        // Stamped before the callback runs, so a failing notice is not repeated until the next
        // second is over.
        r.lastPeriodicUs = now;
    }
    if (pHandle->profile.notify_playback_status != nullptr) {
        // The framework gets a copy, so writing to the struct does not alter the handle's own
        // status.
        RMFPPlaybackStatus status = pHandle->PlaybackStatus;
        return pHandle->profile.notify_playback_status(pHandle->callback_context, &status);
    }
    return RM_OK;
}

RMstatus rmlibplay_set_playback_timer(struct RMLibPlayHandle* pHandle, RMuint64 timeMs)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced("rmlibplay_set_playback_timer", std::to_string(timeMs));
    if (st != RM_OK) return st;
    // This value is what RMLibPlayGetPlaybackTime falls back on when the clock gives no positive
    // time. A refused call keeps the earlier value.
    pHandle->playback_timer_ms = timeMs;
    return RM_OK;
}

RMstatus RMLibPlayGetPlaybackTime(struct RMLibPlayHandle* pHandle, RMuint64* pTimeMs)
{
    if (pHandle == nullptr || pTimeMs == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMLibPlayGetPlaybackTime");
    RMint64 stcMs = 0;
    RMSTC* stc = rmlibplay_stc_of(pHandle);
    // Resolution 1000 makes the clock answer in milliseconds. A missing clock, a failed read and a
    // time of zero or below all lead to the stored timer, so a clock at -40 ms never becomes a
    // huge unsigned time.
    if (stc != nullptr && RMSTCGetTime(stc, &stcMs, 1000) == RM_OK && stcMs > 0) {
        *pTimeMs = static_cast<RMuint64>(stcMs);
    } else {
        *pTimeMs = pHandle->playback_timer_ms;
    }
    return RM_OK;
}

RMstatus rmlibplay_stop_all(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced("rmlibplay_stop_all");
    if (st != RM_OK) return st;
    RMSTC* stc = rmlibplay_stc_of(pHandle);
    // The clock is stopped but stays open in the handle; rmlibplay_demux_common_close_stc releases
    // it.
    if (stc != nullptr) RMSTCStop(stc);
    std::lock_guard<std::mutex> lock(gMutex);
    // Drops statistics and the notice time together: later reads give zeros and the next periodic
    // call notifies at once. Entries are keyed by handle address, so one left behind would pass to
    // a new handle at the same address.
    run_states().erase(pHandle);
    return RM_OK;
}

RMstatus rmlibplay_statistics_notify_send(struct RMLibPlayHandle* pHandle, RMuint32 bytes,
                                          const struct emhwlib_info* pInfo, RMuint32 resolution, RMuint32 device)
{
    if (pHandle == nullptr || pInfo == nullptr) return RM_FATALINVALIDPOINTER;
    int slot = device_slot(device);
    // Both checks come before any change. A negative slot would index outside stats, and a
    // resolution of 0 would divide by zero below.
    if (slot < 0 || resolution == 0) return RM_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(gMutex);
    // Creates a zeroed entry on the first notice for a handle.
    RMLibPlayDeviceStatistics& s = run_states()[pHandle].stats[slot];
    s.bytes += bytes;
    // Bit 0 of ValidFields says that the time stamp is present; without it the previous one stays.
    // Stamps are rescaled to 90 kHz, multiplying first to keep fractions: 500 at resolution 1000
    // gives 45000, where dividing first would give 0.
    if ((pInfo->ValidFields & 1) != 0) s.lastTimeStamp = pInfo->TimeStamp * 90000 / resolution;
    ++s.notices;
    return RM_OK;
}

RMstatus rmlibplay_statistics_get(struct RMLibPlayHandle* pHandle, RMuint32 device,
                                  struct RMLibPlayDeviceStatistics* pOut)
{
    if (pHandle == nullptr || pOut == nullptr) return RM_FATALINVALIDPOINTER;
    int slot = device_slot(device);
    if (slot < 0) return RM_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(gMutex);
    // Uses find, not [], so that reading adds no entry. A handle without notices gets all zeros
    // and RM_OK.
    auto it = run_states().find(pHandle);
    *pOut = it == run_states().end() ? RMLibPlayDeviceStatistics{} : it->second.stats[slot];
    return RM_OK;
}

// ---- Device calls of the playback actions: traced, with injectable faults ----

RMstatus DCCPauseDemuxTask(struct DCCDemuxTask* pTask)
{
    // A null task is refused before tracing, so such a call leaves no trace entry. The pause calls
    // below follow the same order.
    return pTask == nullptr ? RM_FATALINVALIDPOINTER : traced("DCCPauseDemuxTask");
}

RMstatus DCCPauseVideoSource(void* pSource)
{
    return pSource == nullptr ? RM_FATALINVALIDPOINTER : traced("DCCPauseVideoSource");
}

RMstatus DCCPauseMultipleAudioSource(void* pSource)
{
    return pSource == nullptr ? RM_FATALINVALIDPOINTER : traced("DCCPauseMultipleAudioSource");
}

RMstatus DCCPauseSPUSource(void* pSource)
{
    return pSource == nullptr ? RM_FATALINVALIDPOINTER : traced("DCCPauseSPUSource");
}

RMstatus DCCSTCGetTime(struct RMSTC* pStc, RMint64* pTime, RMuint32 resolution)
{
    // Not traced, unlike its neighbours; on RM_OK the real clock is read.
    RMstatus st = sdk::fault("DCCSTCGetTime");
    return st != RM_OK ? st : RMSTCGetTime(pStc, pTime, resolution);
}

RMstatus DCCSTCSetVideoOffset(struct RMSTC* pStc, RMint32 offset, RMuint32 resolution)
{
    if (pStc == nullptr) return RM_FATALINVALIDPOINTER;
    // The trace argument is the offset, a space and the resolution, such as "-200 1000".
    return traced("DCCSTCSetVideoOffset", std::to_string(offset) + " " + std::to_string(resolution));
}

RMstatus DCCSTCSetAudioOffset(struct RMSTC* pStc, RMint32 offset, RMuint32 resolution)
{
    if (pStc == nullptr) return RM_FATALINVALIDPOINTER;
    return traced("DCCSTCSetAudioOffset", std::to_string(offset) + " " + std::to_string(resolution));
}

RMstatus rmlibplay_demux_common_sync_timer_with_decoder_pts(struct RMLibPlayHandle* pHandle)
{
    return pHandle == nullptr ? RM_FATALINVALIDPOINTER : traced("rmlibplay_demux_common_sync_timer_with_decoder_pts");
}

RMstatus rmlibplay_internal_set_audio_pitch(struct RMLibPlayHandle* pHandle, RMint32 pitch)
{
    // The pitch is traced with its sign, and no range is checked.
    return pHandle == nullptr ? RM_FATALINVALIDPOINTER
                              : traced("rmlibplay_internal_set_audio_pitch", std::to_string(pitch));
}

RMstatus rmlibplay_subtitles_update_parameters(struct RMLibPlayHandle* pHandle, struct RMFPSubsParams* pParams)
{
    if (pHandle == nullptr || pParams == nullptr) return RM_FATALINVALIDPOINTER;
    // Beyond the null check the parameters are not read.
    return traced("rmlibplay_subtitles_update_parameters");
}

RMstatus rmlibplay_subtitles_fill_meta_data_table(struct RMLibPlayHandle* pHandle, struct RMFPStreamMetadata* pMetadata)
{
    if (pHandle == nullptr || pMetadata == nullptr) return RM_FATALINVALIDPOINTER;
    // The table is not written, so even after RM_OK it holds what the caller put there.
    return sdk::fault("rmlibplay_subtitles_fill_meta_data_table");  // no text subtitles here
}
