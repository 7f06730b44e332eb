// Framework handles: the command queue and its completions, and the
// playback loop that runs a plug-in main.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "platform/media_sdk/audio_dcc.h"
#include "platform/media_sdk/rmfp_internal.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

// Handles are tokens that are never reused, so a stale handle finds nothing.
struct Registry {
    std::mutex mutex;
    // Counting starts at 1, so a handle given out by RMFPOpenHandle is never null.
    uintptr_t next = 1;
    std::map<uintptr_t, std::shared_ptr<sdk::Playback>> handles;
    // The playback each callback context belongs to, while it runs.
    std::map<void*, std::shared_ptr<sdk::Playback>> running;
};

// The registry is allocated once on first use and never destroyed, so a thread still making
// framework calls while the process exits finds its mutex and maps intact.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// Hands back a shared reference, not a bare pointer: a caller that has found its playback can go
// on using it even if another thread forgets the handle meanwhile. The registry lock is released
// on return, so it is not held together with a playback's own lock.
std::shared_ptr<sdk::Playback> find(struct RMFPHandle* h)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.handles.find(reinterpret_cast<uintptr_t>(h));
    return it == r.handles.end() ? nullptr : it->second;
}

void forget(struct RMFPHandle* h)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.handles.erase(reinterpret_cast<uintptr_t>(h));
}

// The callbacks below receive just the application's callback context, so this map is their way
// back to the playback. RMFPMain enters the context before the plug-in starts and erases it after
// the plug-in returns; outside that span the result is null and the callbacks refuse.
std::shared_ptr<sdk::Playback> running_for(void* context)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.running.find(context);
    return it == r.running.end() ? nullptr : it->second;
}

// ---- The framework's resources, as the handle's profile hands them out ----
RMstatus get_stc(void* context, struct RMSTC** ppStc, RMuint32 resolution)
{
    std::shared_ptr<sdk::Playback> pb = running_for(context);
    if (pb == nullptr || ppStc == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("rmlibplay_get_stc");
    if (st != RM_OK) return st;
    // A resolution of 0 leaves the STC's resolution as it is.
    if (resolution != 0) RMSTCSetTimeResolution(pb->stc, resolution);
    *ppStc = pb->stc;
    return RM_OK;
}

// Stops the STC without closing it. The playback owns it, and RMFPMain closes it once the plug-in
// has returned, so the plug-in may get it again during the same run.
RMstatus release_stc(void* context, struct RMSTC* pStc)
{
    sdk::trace("rmlibplay_release_stc");
    std::shared_ptr<sdk::Playback> pb = running_for(context);
    if (pb == nullptr || pStc != pb->stc) return RM_FATALINVALIDPOINTER;
    return RMSTCStop(pStc);
}

RMstatus get_dmapool(void* context, struct RUABufferPool** ppPool, struct RMFPDMAPoolProfile* pProfile)
{
    std::shared_ptr<sdk::Playback> pb = running_for(context);
    if (pb == nullptr || ppPool == nullptr || pProfile == nullptr) return RM_FATALINVALIDPOINTER;
    // The application's own allocator takes precedence; without one the pool comes straight from
    // the chip instance. release_dmapool makes the same choice by looking at close_dmapool alone,
    // so a profile has to set both callbacks or neither, or a pool would be closed by the wrong
    // side.
    if (pb->profile.open_dmapool != nullptr) return pb->profile.open_dmapool(context, pProfile, ppPool);
    return RUAOpenPool(pb->profile.pRUA, pProfile->ModuleID, pProfile->BufferCount, pProfile->BufferSize_log2,
                       pProfile->Direction, ppPool);
}

RMstatus release_dmapool(void* context, struct RUABufferPool* pPool)
{
    sdk::trace("rmlibplay_release_dmapool");
    std::shared_ptr<sdk::Playback> pb = running_for(context);
    if (pb == nullptr || pPool == nullptr) return RM_FATALINVALIDPOINTER;
    if (pb->profile.close_dmapool != nullptr) return pb->profile.close_dmapool(context, pPool);
    return RUAClosePool(pPool);
}

RMstatus get_audio_decoder(void* context, struct DCCMultipleAudioSource** ppSource,
                           struct RMLibPlayAudioProfile* pProfile)
{
    std::shared_ptr<sdk::Playback> pb = running_for(context);
    if (pb == nullptr) return RM_FATALINVALIDPOINTER;
    // The source is opened with the playback's own STC, the same one get_stc hands to the plug-in.
    return DCCOpenMultipleAudioSource(pb->profile.pRUA, pb->stc, pProfile, ppSource);
}

RMstatus release_audio_decoder(void* context, struct DCCMultipleAudioSource* pSource)
{
    if (running_for(context) == nullptr) return RM_FATALINVALIDPOINTER;
    return DCCCloseMultipleAudioSource(pSource);
}

// The plug-in's end of the command queue. Waits up to timeoutUs for a command that is not
// deferred, moves it out of the queue and remembers it as taken until complete_taken reports its
// status. A timeout of 0 just polls, and RM_PENDING means nothing could be taken.
RMstatus queue_command(void* context, struct RMFPPlaybackCommand* pCommand, RMuint32 timeoutUs)
{
    std::shared_ptr<sdk::Playback> pb = running_for(context);
    if (pb == nullptr || pCommand == nullptr) return RM_FATALINVALIDPOINTER;
    std::unique_lock<std::mutex> lock(pb->mutex);
    pb->cv.wait_for(lock, std::chrono::microseconds(timeoutUs),
                    [&] { return sdk::first_takeable(pb.get()) != pb->queue.end(); });
    // Searched again rather than trusting the wait's result: the wait may have ended by timeout,
    // and the position is needed for the erase. The lock is held from the wait's last check to the
    // erase, so the iterator stays valid.
    auto it = sdk::first_takeable(pb.get());
    if (it == pb->queue.end()) return RM_PENDING;
    *pCommand = *it;
    pb->queue.erase(it);
    pb->taken = true;
    // The copy is kept because the plug-in owns pCommand; the completion handed to the application
    // has to carry the command as it was sent.
    pb->takenCommand = *pCommand;
    return RM_OK;
}

// Builds the handle a plug-in main works with. Resources go through the callbacks above, while
// notifications go directly to the application's functions, which is why the handle carries the
// application's callback context. The option groups are copied, so changes the plug-in makes to
// them do not reach the caller's options.
void fill_lib_handle(struct RMLibPlayHandle* h, sdk::Playback* pb, RMfile file, RMuint32 applicationType,
                     const struct RMFPOptions* options)
{
    const RMFPProfile& p = pb->profile;
    h->pRUA = p.pRUA;
    h->pDCC = p.pDCC;
    h->callback_context = p.callback_context;
    h->application_type = applicationType;
    h->profile.magic = RMmagic("01pl");
    h->profile.rmlibplay_get_stc = get_stc;
    h->profile.rmlibplay_release_stc = release_stc;
    h->profile.rmlibplay_get_dmapool = get_dmapool;
    h->profile.rmlibplay_release_dmapool = release_dmapool;
    h->profile.get_command = queue_command;
    // Has to be set before fill_lib_sources, which puts in a decoder that is never there wherever
    // this slot is still null.
    h->profile.rmlibplay_get_audio_decoder = get_audio_decoder;
    h->profile.rmlibplay_release_audio_decoder = release_audio_decoder;
    h->profile.notify_available_commands = p.notify_available_commands;
    h->profile.notify_playback_status = p.notify_playback_status;
    h->profile.notify_progress_callback = p.notify_progress;
    h->profile.notify_stream_metadata = p.notify_stream_metadata;
    h->profile.notify_current_streams_properties = p.notify_current_streams_properties;
    h->profile.notify_pat = p.notify_pat;
    h->profile.notify_pmt = p.notify_pmt;
    h->profile.notify_playback_start = p.notify_playback_start;
    h->profile.notify_playback_eos = p.notify_playback_eos;
    h->profile.notify_command_status = p.notify_command_status;
    h->playback_options = options->playback;
    h->video_options = options->video;
    h->audio_options = options->audio;
    h->demux_options = options->demux;
    h->file = file;
    // The plug-in helpers get from the handle to the queue, events and STC through this pointer; a
    // handle without it counts as running outside a playback.
    h->pFramework = pb;
    sdk::fill_lib_sources(h);
    h->accurate_seek_state = RMLibPlayAccurateSeek_state_disable;
}

}  // namespace

namespace sdk {

// Just IForward and IBackward have a bit in the mask; other commands get 0 and are never held
// back. With mask 0x400 and a queue of IForward, Pause, the IForward gives 0x400 & 0x400 and is
// skipped, so Pause is returned and overtakes it. With no plug-in handle the mask is 0 and the
// front command is takeable.
std::deque<RMFPPlaybackCommand>::iterator first_takeable(Playback* pb)
{
    RMuint32 deferred = pb->lib != nullptr ? pb->lib->deferredCommandsMask : 0;
    return std::find_if(pb->queue.begin(), pb->queue.end(), [deferred](const RMFPPlaybackCommand& c) {
        RMuint32 bit = c.command == RMFP_Playback_command_IForward    ? 0x400u
                       : c.command == RMFP_Playback_command_IBackward ? 0x800u
                                                                      : 0u;
        return (bit & deferred) == 0;
    });
}

// Moves the taken command to the completed list and wakes RMFPWaitForCommandCompletion. Does
// nothing when no command is held, so a second call cannot report the same command twice.
void complete_taken(Playback* pb, RMstatus status)
{
    if (!pb->taken) return;
    pb->completed.push_back(RMFPCommandStatus{pb->takenCommand, status});
    pb->taken = false;
    pb->cv.notify_all();
}

}  // namespace sdk

RMstatus RMFPOpenHandle(struct RMFPProfile* pProfile, struct RMFPHandle** ppHandle)
{
    sdk::trace("RMFPOpenHandle");
    if (pProfile == nullptr || ppHandle == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("RMFPOpenHandle");
    if (st != RM_OK) return st;
    // Both fields must be set beforehand: the magic by the caller, the version by RMFPInitProfile,
    // which in turn checks the magic.
    if (pProfile->magic != RMmagic("01pf") || pProfile->Version == 0) return RM_ERROR;
    if (pProfile->pRUA == nullptr) return RM_FATALINVALIDPOINTER;
    auto pb = std::make_shared<sdk::Playback>();
    // The profile is copied, so the caller may reuse its struct, but what its pointers refer to,
    // such as pRUA and the callback context, must outlive the handle.
    pb->profile = *pProfile;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    uintptr_t token = r.next++;
    r.handles[token] = pb;
    *ppHandle = reinterpret_cast<struct RMFPHandle*>(token);
    return RM_OK;
}

// Runs one playback on the calling thread and returns the plug-in's status when its main ends.
// Commands, completions and time queries therefore come from other threads meanwhile. The handle
// can be run again afterwards, but not while a run is going on or once it is closed.
RMstatus RMFPMain(struct RMFPHandle* pHandle, RMfile file, struct RMFPStreamType* pStreamType,
                  struct RMFPOptions* pOptions)
{
    std::shared_ptr<sdk::Playback> pb = find(pHandle);
    if (pb == nullptr || pStreamType == nullptr || pOptions == nullptr) return RM_FATALINVALIDPOINTER;
    RMuint32 type = pStreamType->application_type;
    sdk::trace("RMFPMain", std::to_string(type));
    RMstatus st = sdk::fault("RMFPMain");
    if (st != RM_OK) return st;

    RMFPPluginMain main = sdk::plugin_for(type);
    // For these two types the application may supply the plug-in main itself, used when the
    // framework has none. Without either, the call fails before any state has changed.
    if (main == nullptr && (type == RMFP_application_type_TARVO_VIDEO || type == RMFP_application_type_TARVO_AUDIO)) {
        main = pb->profile.tarvo_callback;
    }
    if (main == nullptr) return RM_ERROR;

    {
        std::lock_guard<std::mutex> lock(pb->mutex);
        // Tested and set under one lock, so of two threads calling at once just one gets to run.
        if (pb->running || pb->closed) return RM_INVALIDMODE;
        pb->running = true;
        // Clearing this makes RMFPSendCommand queue commands again after an earlier run had ended.
        pb->ended = false;
        pb->startUs = RMGetTimeInMicroSeconds();
        pb->durationMs = pOptions->playback.duration;
        if (RMSTCOpen(&pb->stc) != RM_OK) {
            pb->running = false;
            return RM_FATALOUTOFMEMORY;
        }
    }
    void* context = pb->profile.callback_context;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Must come before the plug-in's main: its resource and command callbacks look the
        // playback up by this context.
        r.running[context] = pb;
    }

    RMLibPlayHandle lib = {};
    fill_lib_handle(&lib, pb.get(), file, type, pOptions);
    sdk::open_file_indexes(&lib);
    {
        std::lock_guard<std::mutex> lock(pb->mutex);
        // From here on first_takeable reads the deferral mask from this handle. It lives on this
        // stack frame, so the pointer is cleared again under the lock before the frame goes away.
        pb->lib = &lib;
    }
    st = main(&lib);
    {
        std::lock_guard<std::mutex> lock(pb->mutex);
        pb->lib = nullptr;
    }
    sdk::close_file_indexes(&lib);

    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.running.erase(context);
    }
    std::lock_guard<std::mutex> lock(pb->mutex);
    // Each outstanding command still gets a completion, so nobody waits in vain. The taken one
    // goes first, then the queue in order: with Stop taken and Pause, Quit queued, the list gains
    // Stop with RM_ERROR, Pause with RM_ERROR and Quit with RM_OK.
    sdk::complete_taken(pb.get(), sdk::status_at_end(pb->takenCommand));
    for (const RMFPPlaybackCommand& c : pb->queue) pb->completed.push_back({c, sdk::status_at_end(c)});
    pb->queue.clear();
    RMSTCClose(pb->stc);
    pb->stc = nullptr;
    pb->events.clear();
    pb->running = false;
    // Set under the same lock that emptied the queue. A command sent a moment later sees it and is
    // completed at once instead of landing in a queue that nobody reads.
    pb->ended = true;
    pb->cv.notify_all();
    return st;
}

// RM_OK means the command was accepted, not carried out; its outcome comes from
// RMFPWaitForCommandCompletion. Commands sent before the first RMFPMain wait in the queue for the
// plug-in.
RMstatus RMFPSendCommand(struct RMFPHandle* pHandle, struct RMFPPlaybackCommand* pCommand)
{
    if (pCommand == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMFPSendCommand", std::to_string(pCommand->command));
    std::shared_ptr<sdk::Playback> pb = find(pHandle);
    if (pb == nullptr) return RM_ERROR;
    RMstatus st = sdk::fault("RMFPSendCommand");
    if (st != RM_OK) return st;
    std::lock_guard<std::mutex> lock(pb->mutex);
    if (pb->closed) return RM_ERROR;
    if (pb->ended) {
        pb->completed.push_back({*pCommand, sdk::status_at_end(*pCommand)});
    } else {
        pb->queue.push_back(*pCommand);
    }
    pb->cv.notify_all();
    return RM_OK;
}

RMstatus RMFPWaitForCommandCompletion(struct RMFPHandle* pHandle, struct RMFPCommandStatus* pStatus, RMuint32 timeoutMs)
{
    if (pStatus == nullptr) return RM_FATALINVALIDPOINTER;
    std::shared_ptr<sdk::Playback> pb = find(pHandle);
    if (pb == nullptr) return RM_ERROR;
    RMstatus st = sdk::fault("RMFPWaitForCommandCompletion");
    if (st != RM_OK) return st;
    bool drop = false;
    {
        std::unique_lock<std::mutex> lock(pb->mutex);
        // Closing also ends the wait, so a thread blocked here does not sit out its timeout on a
        // closed handle.
        pb->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return !pb->completed.empty() || pb->closed; });
        if (pb->completed.empty()) return pb->closed ? RM_ERROR : RM_TIMEOUT;
        *pStatus = pb->completed.front();
        pb->completed.pop_front();
        // Decided under the lock but acted on after it, because forget takes the registry lock.
        // With two completions left at closing, the first call returns one and keeps the handle,
        // the second returns the other and drops it.
        drop = pb->closed && pb->completed.empty();
    }
    // A closed handle stays until its last completion has been taken.
    if (drop) forget(pHandle);
    return RM_OK;
}

RMstatus RMFPGetPlaybackTime(struct RMFPHandle* pHandle, struct RMFPPlaybackTime* pTime)
{
    if (pTime == nullptr) return RM_FATALINVALIDPOINTER;
    std::shared_ptr<sdk::Playback> pb = find(pHandle);
    if (pb == nullptr) return RM_ERROR;
    std::lock_guard<std::mutex> lock(pb->mutex);
    if (!pb->running) return RM_INVALIDMODE;
    pTime->duration_ms = pb->durationMs;
    // Microseconds to whole milliseconds, rounded down: 2,500,900 us after the start gives 2500.
    pTime->elapsed_ms = (RMGetTimeInMicroSeconds() - pb->startUs) / 1000;
    return RM_OK;
}

RMstatus RMFPCloseHandle(struct RMFPHandle* pHandle)
{
    sdk::trace("RMFPCloseHandle");
    std::shared_ptr<sdk::Playback> pb = find(pHandle);
    if (pb == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("RMFPCloseHandle");
    if (st != RM_OK) return st;
    bool keep = false;
    {
        std::lock_guard<std::mutex> lock(pb->mutex);
        // A running playback has to be ended first, for instance by a Quit command, since the
        // plug-in still uses its state.
        if (pb->running) return RM_INVALIDMODE;
        if (pb->closed) return RM_FATALINVALIDPOINTER;
        pb->closed = true;
        // Completions not yet waited for are still handed out.
        keep = !pb->completed.empty();
        pb->cv.notify_all();
    }
    if (!keep) forget(pHandle);
    return RM_OK;
}
