// Plug-in helpers: the command fetch, the playback-command to action mapping,
// internal events and the playback's STC.
#include <algorithm>

#include "platform/media_sdk/rmfp_internal.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

// Carries out playback commands for a plug-in and gives it access to the playback behind its
// handle. A command fetched from the queue is mapped to the plug-in's basic actions; on success
// the playback state follows, and the status goes back as the completion of the command taken.
// While idle, the plug-in waits here for either a command or one of its registered events. Queue,
// events and the playback's STC are shared with the framework calls and guarded by the playback's
// mutex.
sdk::Playback* framework(struct RMLibPlayHandle* h)
{
    return h != nullptr ? static_cast<sdk::Playback*>(h->pFramework) : nullptr;
}

// Only the bit of value 2 matters: flags 3 reports the command mask to the application, flags 1
// returns RM_OK without a call. A missing callback is no error.
RMstatus common_notify(struct RMLibPlayHandle* h, RMuint32 flags)
{
    if ((flags & 2) != 0 && h->profile.notify_available_commands != nullptr) {
        return h->profile.notify_available_commands(h->callback_context, h->command_mask);
    }
    return RM_OK;
}

RMstatus common_nothing(struct RMLibPlayHandle*, RMint32, RMint32)
{
    return RM_OK;
}

RMstatus common_resync(struct RMLibPlayHandle*)
{
    return RM_OK;
}

// Back from I-frame play to the whole stream.
RMstatus leave_iframe_play(struct RMLibPlayHandle* h)
{
    h->iframe_play = 0;
    // A plug-in without a demux_normal action counts as already back to normal, unlike slots run
    // through call, where an empty one is an error. The caller has checked that pBasicActions is
    // set.
    return h->pBasicActions->demux_normal != nullptr ? h->pBasicActions->demux_normal(h) : RM_OK;
}

// The playback state after a command carried out.
void update_state(struct RMLibPlayHandle* h, RMuint32 command)
{
    static const struct {
        RMuint32 command;
        RMuint32 state;
    } kStates[] = {
        {RMFP_Playback_command_Play, RMFP_Playback_state_Playing},
        {RMFP_Playback_command_Resume, RMFP_Playback_state_Playing},
        {RMLibPlay_command_type_EndBuffering, RMFP_Playback_state_Playing},
        {RMFP_Playback_command_Pause, RMFP_Playback_state_Paused},
        {RMFP_Playback_command_Stop, RMFP_Playback_state_Stopped},
        {RMFP_Playback_command_NextPicture, RMFP_Playback_state_NextPic},
        {RMFP_Playback_command_IForward, RMFP_Playback_state_IForward},
        {RMFP_Playback_command_IBackward, RMFP_Playback_state_IBackward},
        {RMFP_Playback_command_Play_Iframe, RMFP_Playback_state_PlayingIFrame},
        {RMFP_Playback_command_SilentForward, RMFP_Playback_state_SilentForward},
        {RMFP_Playback_command_SilentBackward, RMFP_Playback_state_SilentBackward},
        {RMFP_Playback_command_Quit, RMFP_Playback_state_Quitting},
    };
    // Commands missing from the table leave the state alone, so a Seek while paused stays paused.
    for (const auto& s : kStates) {
        if (s.command == command) h->PlaybackStatus.state = s.state;
    }
}

// An action slot: its status, or RM_NOT_IMPLEMENTED when empty.
template <typename F, typename... A>
RMstatus call(F f, struct RMLibPlayHandle* h, A... args)
{
    return f != nullptr ? f(h, args...) : RM_NOT_IMPLEMENTED;
}

// Maps one command to the plug-in's action slots. Where a command needs several actions, the first
// failure ends it and its status is returned, so later steps never run on top of a failed one. The
// state is not touched here, so each case still sees the state from before the command.
RMstatus run_action(struct RMLibPlayHandle* h, const struct RMFPPlaybackCommand* c)
{
    const RMLibPlayBasicActionCallbacks* a = h->pBasicActions;
    if (a == nullptr) return RM_NOT_IMPLEMENTED;
    const RMuint32 all = RMLibPlay_device_all;
    switch (c->command) {
    case RMLibPlay_command_type_Init: {
        const RMuint32 play = RMLibPlay_basic_action_parameter_buffering_type_play;
        // Init only starts buffering; the play action follows with EndBuffering.
        RMstatus st = call(a->bufferize, h, play);
        if (st != RM_OK) return st;
        // M is the divisor, so 0 means no speed was given. 0/0 and 1/1 leave the clock alone,
        // while 2/1 sets it.
        if (c->speed.M == 0 || (c->speed.N == 1 && c->speed.M == 1)) return RM_OK;
        return call(a->set_stc_speed, h, c->speed.N, c->speed.M);
    }
    case RMLibPlay_command_type_EndBuffering:
        return call(a->play, h, all, 0u);
    case RMLibPlay_command_type_Init_With_No_Actions:
        return RM_OK;
    case RMFP_Playback_command_Play:
        // The demultiplexer has to pass the whole stream again before normal play goes on.
        if (h->iframe_play) {
            RMstatus st = leave_iframe_play(h);
            if (st != RM_OK) return st;
        }
        // Still the state from before this command: update_state sets Playing only after
        // run_action succeeds. A playback without a file skips this, having nothing to seek in.
        if (h->file != nullptr && h->PlaybackStatus.state == RMFP_Playback_state_Stopped) {
            // A stopped file plays again from its start, buffered first.
            const RMuint32 toZero = 30;
            RMstatus st = call(a->seek, h, toZero, 0u, 0u);
            if (st == RM_OK) st = call(a->bufferize, h, RMLibPlay_basic_action_parameter_buffering_type_play);
            if (st != RM_OK) return st;
        }
        // Set ahead of the play action, so playing starts at the requested speed.
        if (c->speed.M != 0 && !(c->speed.N == 1 && c->speed.M == 1)) {
            RMstatus st = call(a->set_stc_speed, h, c->speed.N, c->speed.M);
            if (st != RM_OK) return st;
        }
        return call(a->play, h, all, 0u);
    case RMFP_Playback_command_Pause:
        return call(a->pause, h, all);
    case RMFP_Playback_command_Resume:
        if (h->iframe_play) {
            RMstatus st = leave_iframe_play(h);
            if (st != RM_OK) return st;
        }
        return call(a->play, h, all, 0u);
    case RMFP_Playback_command_Stop:
        return call(a->stop, h, all, c->stop_type);
    case RMFP_Playback_command_Seek:
        return call(a->seek, h, c->seek.type, c->seek.target, c->seek.accuracy);
    case RMFP_Playback_command_NextPicture:
        return call(a->next_pict, h);
    case RMFP_Playback_command_IForward:
    case RMFP_Playback_command_IBackward:
    case RMFP_Playback_command_Play_Iframe: {
        // I-frame play: the demultiplexer takes I-frames only, then the
        // clock runs forward at the trick speed's size.
        RMstatus st = call(a->demux_iframe, h, c->speed.N, c->speed.M);
        if (st != RM_OK) return st;
        // Set only once the demultiplexer has switched; a later Play or Resume uses it to know
        // that it must switch back.
        h->iframe_play = 1;
        // The clock speed is optional here: with no such action, or with no speed given, I-frame
        // play still counts as started.
        if (a->set_stc_speed == nullptr || c->speed.M == 0) return RM_OK;
        return a->set_stc_speed(h, c->speed.N < 0 ? -c->speed.N : c->speed.N, c->speed.M);
    }
    // No demultiplexer change here, just the clock, and N keeps its sign.
    case RMFP_Playback_command_SilentForward:
    case RMFP_Playback_command_SilentBackward:
        return call(a->set_stc_speed, h, c->speed.N, c->speed.M);
    case RMFP_Playback_command_Quit:
        return call(a->quit, h);
    case RMFP_Playback_command_SwitchVideo:
        return call(a->switch_video, h, c->stream_id);
    case RMFP_Playback_command_SwitchAudio:
        return call(a->switch_audio, h, c->stream_id);
    case RMFP_Playback_command_SwitchSPU:
        return call(a->switch_spu, h, c->stream_id);
    case RMFP_Playback_command_SwitchProgram:
        return call(a->switch_program, h, c->stream_id);
    case RMFP_Playback_command_SwitchMulticast:
        return call(a->switch_multicast, h);
    case RMFP_Playback_command_Debug:
        return call(a->debug, h, c->debug.param1, c->debug.param2);
    case RMFP_Playback_command_Print_Information:
        return call(a->print_information, h, c->debug.param1, c->debug.param2);
    case RMFP_Playback_command_Print_Teletext:
        return call(a->print_teletext, h, c->teletext.magazine, c->teletext.page);
    case RMFP_Playback_command_ApplyDelayToOutputs:
        return call(a->apply_delay_to_outputs, h, c->delay.video_ms, c->delay.audio_ms);
    case RMFP_Playback_command_ReconfigureOutports:
        // A known command that is not carried out, as opposed to the unknown ones below, which get
        // RM_INVALID_COMMAND.
        return RM_NOT_IMPLEMENTED;
    case RMFP_Playback_command_SubsParams: {
        // The action takes a pointer it may write through, while the command is const here, so it
        // works on a copy.
        RMFPSubsParams p = c->subs;
        return call(a->change_subs_parameters, h, &p);
    }
    case RMFP_Playback_command_SwitchVariant:
        return call(a->switch_variant, h, c->stream_id);
    case RMFP_Playback_command_AddExternalSubtitles:
        return call(a->add_external_subtitles, h, c->external_subs.file, c->external_subs.type,
                    static_cast<const RMascii*>(c->external_subs.name));
    default:
        return RM_INVALID_COMMAND;
    }
}

}  // namespace

// Fills these four slots and no others, replacing whatever they held. A plug-in with its own
// version of one of them must set it after this call.
RMstatus rmlibplay_process_command_fill_common(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr || pHandle->pBasicActions == nullptr) return RM_FATALINVALIDPOINTER;
    RMLibPlayBasicActionCallbacks* a = pHandle->pBasicActions;
    a->resync_stc_to_last_decoded_access_unit = common_resync;
    a->debug = common_nothing;
    a->print_information = common_nothing;
    a->notify = common_notify;
    return RM_OK;
}

// In a framework playback this ends up in queue_command, so RM_PENDING means no command could be
// taken within timeoutUs. A command obtained here should then go through
// rmlibplay_process_command, which reports its completion.
RMstatus rmlibplay_get_command(struct RMLibPlayHandle* pHandle, struct RMFPPlaybackCommand* pCommand,
                               RMuint32 timeoutUs)
{
    if (pHandle == nullptr || pCommand == nullptr || pHandle->profile.get_command == nullptr) {
        return RM_FATALINVALIDPOINTER;
    }
    return pHandle->profile.get_command(pHandle->callback_context, pCommand, timeoutUs);
}

RMstatus rmlibplay_process_command(struct RMLibPlayHandle* pHandle, struct RMFPPlaybackCommand* pCommand)
{
    if (pHandle == nullptr || pCommand == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("rmlibplay_process_command", std::to_string(pCommand->command));
    // Run without the playback's lock: the STC helpers below may take that same mutex, which is
    // not recursive, so an action using them would deadlock under it.
    RMstatus st = run_action(pHandle, pCommand);
    if (st == RM_OK) update_state(pHandle, pCommand->command);
    sdk::Playback* pb = framework(pHandle);
    if (pb != nullptr) {
        std::lock_guard<std::mutex> lock(pb->mutex);
        // A plug-in also processes commands of its own, such as EndBuffering. Comparing the
        // command keeps those from completing the one the application is waiting for: with Pause
        // taken, EndBuffering leaves it open. A failed action completes the command too, with its
        // error.
        if (pb->taken && pb->takenCommand.command == pCommand->command) sdk::complete_taken(pb, st);
    }
    return st;
}

// Adds to the events already registered rather than replacing them. They stay until cleared or
// until the playback ends, and their order gives the index that rmlibplay_check_for_events
// reports. A null pEvents is accepted with a count of 0.
RMstatus rmlibplay_insert_internal_events(struct RMLibPlayHandle* pHandle, const struct RUAEvent* pEvents,
                                          RMuint32 count)
{
    if (pHandle == nullptr || (pEvents == nullptr && count > 0)) return RM_FATALINVALIDPOINTER;
    sdk::Playback* pb = framework(pHandle);
    if (pb == nullptr) return RM_OK;  // a plug-in run outside a playback: nothing to wait for
    std::lock_guard<std::mutex> lock(pb->mutex);
    pb->events.insert(pb->events.end(), pEvents, pEvents + count);
    return RM_OK;
}

RMstatus rmlibplay_clear_all_internal_events(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::Playback* pb = framework(pHandle);
    if (pb == nullptr) return RM_OK;
    std::lock_guard<std::mutex> lock(pb->mutex);
    pb->events.clear();
    return RM_OK;
}

// Returns RM_OK when a command can be taken or an event has fired, and RM_PENDING when timeoutUs
// runs out first. pIndex is optional and written only for an event, so the caller has to try the
// command queue as well.
RMstatus rmlibplay_check_for_events(struct RMLibPlayHandle* pHandle, RMuint32 timeoutUs, RMuint32* pIndex)
{
    sdk::Playback* pb = framework(pHandle);
    if (pb == nullptr) return RM_FATALINVALIDPOINTER;
    RMuint64 end = RMGetTimeInMicroSeconds() + timeoutUs;
    for (;;) {
        std::vector<RUAEvent> events;
        {
            std::lock_guard<std::mutex> lock(pb->mutex);
            // Commands are looked at before events in each round. Deferred ones do not count, or
            // the plug-in would be woken again and again for a command it cannot take.
            if (sdk::first_takeable(pb) != pb->queue.end()) return RM_OK;
            // Copied so that the wait below runs without the lock; holding it would block
            // RMFPSendCommand for the whole slice.
            events = pb->events;
        }
        RMuint64 now = RMGetTimeInMicroSeconds();
        // Waiting on events does not notice a new command, so the wait is cut into slices of at
        // most 1000 us and the queue is checked in between. A timeout of 2500 gives about 1000,
        // 1000 and 500. The comparison comes first because the times are unsigned and end - now
        // would wrap once the end has passed.
        RMuint32 slice = static_cast<RMuint32>(std::min<RMuint64>(end > now ? end - now : 0, 1000));
        if (!events.empty()) {
            RMuint32 index = 0;
            if (RUAWaitForMultipleEvents(pHandle->pRUA, events.data(), static_cast<RMuint32>(events.size()), slice,
                                         &index) == RM_OK) {
                if (pIndex != nullptr) *pIndex = index;
                return RM_OK;
            }
        } else if (slice > 0) {
            std::unique_lock<std::mutex> lock(pb->mutex);
            pb->cv.wait_for(lock, std::chrono::microseconds(slice),
                            [pb] { return sdk::first_takeable(pb) != pb->queue.end(); });
        }
        if (RMGetTimeInMicroSeconds() >= end) {
            std::lock_guard<std::mutex> lock(pb->mutex);
            // One last look, so a command that arrived during the final slice is reported instead
            // of a timeout.
            return sdk::first_takeable(pb) == pb->queue.end() ? RM_PENDING : RM_OK;
        }
    }
}

namespace {

// The STC the plug-in opened, else the playback's.
struct RMSTC* stc_of(struct RMLibPlayHandle* h)
{
    if (h != nullptr && h->pSTCSource != nullptr) return static_cast<struct RMSTC*>(h->pSTCSource->source);
    sdk::Playback* pb = framework(h);
    if (pb == nullptr) return nullptr;
    // RMFPMain opens and closes this STC under the same lock. The pointer is good only while the
    // plug-in runs, so it should not be kept beyond that.
    std::lock_guard<std::mutex> lock(pb->mutex);
    return pb->stc;
}

}  // namespace

RMstatus rmlibplay_stc_set_time_resolution(struct RMLibPlayHandle* pHandle, RMuint32 which, RMuint32 resolution)
{
    // Only the selectors 0 and 2 are accepted, and both set the resolution of the same STC.
    if (which != 0 && which != 2) return RM_INVALID_PARAMETER;
    return RMSTCSetTimeResolution(stc_of(pHandle), resolution);
}

// Like the other STC calls here, this looks the STC up afresh each time, so a source the plug-in
// opens midway is used from the next call on.
RMstatus rmlibplay_stc_set_time(struct RMLibPlayHandle* pHandle, RMint64 time, RMuint32 resolution)
{
    return RMSTCSetTime(stc_of(pHandle), time, resolution);
}

RMstatus rmlibplay_stc_get_time(struct RMLibPlayHandle* pHandle, RMint64* pTime, RMuint32 resolution)
{
    return RMSTCGetTime(stc_of(pHandle), pTime, resolution);
}

RMstatus rmlibplay_stc_play(struct RMLibPlayHandle* pHandle)
{
    return RMSTCPlay(stc_of(pHandle));
}

RMbool rmlibplay_stc_is_playing(struct RMLibPlayHandle* pHandle)
{
    return RMSTCIsPlaying(stc_of(pHandle));
}

RMstatus rmlibplay_stc_pause(struct RMLibPlayHandle* pHandle)
{
    return RMSTCPause(stc_of(pHandle));
}

RMstatus rmlibplay_stc_stop(struct RMLibPlayHandle* pHandle)
{
    return RMSTCStop(stc_of(pHandle));
}

// The speed is the fraction N/M; M is unsigned, so a direction can be carried by the sign of N
// alone.
RMstatus rmlibplay_stc_set_speed(struct RMLibPlayHandle* pHandle, RMint32 N, RMuint32 M)
{
    return RMSTCSetSpeed(stc_of(pHandle), N, M);
}
