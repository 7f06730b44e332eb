// Basic actions of the audio plug-in and the command, buffering and
// metadata steps around them.
#include <cstring>

#include "app/multi_media_app/tarvoaudio.h"

namespace {

// The progress record lives on this stack frame, so the callback can read it only until it
// returns. A missing callback makes the call do nothing, which lets both ends of buffering report
// 0 and 100 without testing for one first.
void notify_buffering(struct RMLibPlayHandle* h, RMint64 percent)
{
    if (h->profile.notify_progress_callback == nullptr) return;
    struct RMFPProgress p = {0, RMFP_progress_type_buffering, RMFP_progress_info_type_percentage, percent};
    h->profile.notify_progress_callback(h->callback_context, &p, nullptr);
}

// Starts a buffering phase that tarvoaudio_leave_buffering_state later closes. Clearing
// BufferingDone is what allows that function to do its work again; while it is set, it returns at
// once.
RMstatus basic_action_bufferize(struct RMLibPlayHandle* h, RMuint32 /*type*/)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    ctx->BufferingDone = 0;
    ctx->pauseAfterBuffering = 0;
    // Microseconds divided by 1000 give the start in milliseconds, so a clock at 5250000 is stored
    // as 5250.
    ctx->bufferingStartMs = RMGetTimeInMicroSeconds() / 1000;
    ctx->bufferingBytes = 0;
    notify_buffering(h, 0);
    return RM_OK;
}

RMstatus basic_action_play(struct RMLibPlayHandle* h, RMuint32 mask, RMuint32 /*type*/)
{
    RMstatus st = tarvoaudio_play(h, mask);
    if (st != RM_OK) RMNOTIFY(nullptr, st, "Cannot play\n");
    return st;
}

// Pauses the clock first and the decoder second, and returns at the first error. When the decoder
// step fails, the clock pause stays in effect.
RMstatus basic_action_pause(struct RMLibPlayHandle* h, RMuint32 mask)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    if ((mask & RMLibPlay_device_stc) != 0) {
        RMstatus st = rmlibplay_stc_pause(h);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Cannot stop STC\n");
            RMNOTIFY(nullptr, st, "Cannot pause\n");
            return st;
        }
    }
    if ((mask & RMLibPlay_device_audio) != 0) {
        RMstatus st = DCCPauseMultipleAudioSource(ctx->pMultipleAudioSource);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "%s\n", RMstatusToString(st));
            RMNOTIFY(nullptr, st, "Cannot pause\n");
            return st;
        }
    }
    return RM_OK;
}

// Stops the clock, then the decoder, then empties the DMA side. A clock error ends the call, but
// decoder and pool errors are only logged and the later steps still run, so after that point the
// status comes from the final buffer release.
RMstatus basic_action_stop(struct RMLibPlayHandle* h, RMuint32 mask, RMuint32 /*type*/)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    bool stc = (mask & RMLibPlay_device_stc) != 0;
    bool audio = (mask & RMLibPlay_device_audio) != 0;
    // The broadcast cannot be seeked, so the decoder alone is not stopped.
    if (audio && !stc && !ctx->SeekSupported) return RM_ERROR_INVALID_COMMAND;
    if (stc) {
        RMstatus st = rmlibplay_stc_stop(h);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Cannot stop STC\n");
            RMNOTIFY(nullptr, st, "Cannot stop\n");
            return st;
        }
    }
    // The source is null after tarvoaudio_adj_sample_rate failed to open a new decoder; there is
    // then nothing to stop, and only the final release runs.
    if (audio && ctx->pMultipleAudioSource != nullptr) {
        RMstatus st = DCCStopMultipleAudioSource(ctx->pMultipleAudioSource);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Stopping audio source\n");
            RMNOTIFY(nullptr, st, "Cannot stop\n");
        }
        // The pointer is cleared only if the release worked. Otherwise it stays set for the pool
        // reset or the final release to settle.
        if (ctx->pAudioBuf != nullptr && RUAReleaseBuffer(ctx->pDMA, ctx->pAudioBuf) == RM_OK) {
            ctx->pAudioBuf = nullptr;
        }
        st = RUAResetPool(ctx->pDMA);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Cannot reset dmapool\n");
            RMNOTIFY(nullptr, st, "Cannot stop\n");
        } else {
            // After a successful reset the final call must find null, so that it returns RM_OK
            // without touching the pool.
            ctx->pAudioBuf = nullptr;
        }
    }
    return tarvoaudio_flush_and_release_buffer(h);
}

// Accepts every seek and moves nothing, so the caller sees success rather than an error.
RMstatus basic_action_seek(struct RMLibPlayHandle* /*h*/, RMuint32, RMuint32, RMuint32)
{
    return RM_OK;
}

RMstatus basic_action_set_stc_speed(struct RMLibPlayHandle* h, RMint32 N, RMuint32 M)
{
    // Speeds strictly between 0.49 and 2.01, worked out in 64 bits.
    RMint64 n = N;
    RMint64 m = M;
    // Cross-multiplying avoids rounding: N=2, M=1 gives 49 < 200 and 200 < 201, so double speed
    // passes, while N=201, M=100 gives 20100 < 20100 and is refused. M=0 fails too, since 100 * n
    // cannot be below 0.
    if (n <= 0 || !(49 * m < 100 * n && 100 * n < 201 * m)) return RM_ERROR_INVALID_COMMAND;
    RMstatus st = rmlibplay_stc_set_speed(h, N, M);
    if (st != RM_OK) RMNOTIFY(nullptr, st, "Cannot set stc speed\n");
    return st;
}

RMstatus basic_action_resync_stc_to_last_decoded_access_unit(struct RMLibPlayHandle* /*h*/)
{
    return RM_OK;
}

// Only records the request. tarvoaudio_leave_buffering_state looks at this flag after its own
// command and turns it into RM_ERROR.
RMstatus basic_action_quit(struct RMLibPlayHandle* h)
{
    tarvoaudio_context(h)->process_action_goto = RMProcess_key_goto_cleanup;
    return RM_OK;
}

// The offset goes out as a fraction of a second, audioMs over 1000, so -40 means 40 ms in the
// negative direction. The video delay has no use here.
RMstatus basic_action_apply_delay_to_outputs(struct RMLibPlayHandle* h, RMint32 /*videoMs*/, RMint32 audioMs)
{
    RMstatus st = DCCSTCSetAudioOffset(tarvoaudio_context(h)->pStc, audioMs, 1000);
    if (st != RM_OK) RMNOTIFY(nullptr, st, "Cannot set audio offset\n");
    return st;
}

RMstatus basic_action_change_audio_pitch(struct RMLibPlayHandle* h, RMint32 pitch)
{
    return rmlibplay_internal_set_audio_pitch(h, pitch);
}

// Bit value 1 asks for metadata and 2 for the command mask, so 3 asks for both. Metadata goes
// first, and its failure skips the command notice.
RMstatus basic_action_notify(struct RMLibPlayHandle* h, RMuint32 flags)
{
    if ((flags & 1) != 0) {
        RMstatus st = tarvoaudio_notify_metadata(h);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Cannot notify metadata\n");
            return st;
        }
    }
    if ((flags & 2) != 0 && h->profile.notify_available_commands != nullptr) {
        h->profile.notify_available_commands(h->callback_context, h->command_mask);
    }
    return RM_OK;
}

}  // namespace

// These functions have internal linkage, so this table is how code elsewhere reaches them. The
// object behind pBasicActions must exist before the call.
void tarvoaudio_install_actions(struct RMLibPlayHandle* h)
{
    RMLibPlayBasicActionCallbacks* a = h->pBasicActions;
    a->bufferize = basic_action_bufferize;
    a->play = basic_action_play;
    a->pause = basic_action_pause;
    a->stop = basic_action_stop;
    a->seek = basic_action_seek;
    a->set_stc_speed = basic_action_set_stc_speed;
    a->resync_stc_to_last_decoded_access_unit = basic_action_resync_stc_to_last_decoded_access_unit;
    a->quit = basic_action_quit;
    a->apply_delay_to_outputs = basic_action_apply_delay_to_outputs;
    a->change_audio_pitch = basic_action_change_audio_pitch;
    a->notify = basic_action_notify;
}

// With both bits set the clock starts before the decoder, and a clock error leaves the decoder
// untouched. A caller that needs the opposite order makes two calls with one bit each, as
// tarvoaudio_adj_sample_rate does.
RMstatus tarvoaudio_play(struct RMLibPlayHandle* h, RMuint32 devices)
{
    if ((devices & RMLibPlay_device_stc) != 0) {
        RMstatus st = rmlibplay_stc_play(h);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Cannot play STC\n");
            return st;
        }
    }
    if ((devices & RMLibPlay_device_audio) != 0) {
        RMstatus st = DCCPlayMultipleAudioSource(tarvoaudio_context(h)->pMultipleAudioSource);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Cannot play audio decoder\n");
            return st;
        }
    }
    return RM_OK;
}

RMstatus tarvoaudio_notify_metadata(struct RMLibPlayHandle* h)
{
    if (h == nullptr) {
        fprintf(stderr, "got NULL pointer for %s\n", "pHandle");
        return RM_FATALINVALIDPOINTER;
    }
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    if (ctx == nullptr) {
        fprintf(stderr, "got NULL pointer for %s\n", "pHandle->main_context");
        return RM_FATALINVALIDPOINTER;
    }
    if (!ctx->NotifyMetadata) return RM_OK;
    // Cleared before the callback runs, so later calls return RM_OK without sending until the flag
    // is set again.
    ctx->NotifyMetadata = 0;
    RMFPStreamMetadata& m = ctx->Metadata;
    // The bound keeps the index inside Audio; a full list is sent as it stands.
    if (m.AudioStreamCount < RMFP_MAX_STREAMS) {
        m.Audio[m.AudioStreamCount].id = 1;
        m.AudioStreamCount++;
    }
    m.Duration = static_cast<RMuint32>(ctx->pPlaybackOptions->duration);
    if (h->profile.notify_stream_metadata != nullptr) h->profile.notify_stream_metadata(h->callback_context, &m);
    return RM_OK;
}

// Ends the buffering phase. BufferingDone is set only after the last step, so an error on the way
// leaves the phase open and the next call goes through the notices again.
RMstatus tarvoaudio_leave_buffering_state(struct RMLibPlayHandle* h)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    if (ctx->BufferingDone) return RM_OK;
    notify_buffering(h, 100);
    tarvoaudio_notify_metadata(h);
    if (ctx->accurateSeekState == RMLibPlayAccurateSeek_state_disable && h->profile.notify_playback_start != nullptr) {
        RMstatus st = h->profile.notify_playback_start(h->callback_context);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Failed to notify playback start\n");
            return st;
        }
    }
    if (ctx->notifyStreamProperties) {
        rmliplay_internal_notify_streams_properties(h, RMFP_stream_properties_audio, -1);
        ctx->notifyStreamProperties = 0;
    }
    struct RMFPPlaybackCommand cmd;
    // Zeroing gives every field other than command a defined value.
    memset(&cmd, 0, sizeof cmd);
    cmd.command = RMLibPlay_command_type_EndBuffering;
    RMstatus st = rmlibplay_process_command(h, &cmd);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "Cannot process command\n");
        return st;
    }
    // Quitting reports RM_OK and only sets the flag, so without this test the senders would carry
    // on as if playback continued.
    if (ctx->process_action_goto == RMProcess_key_goto_cleanup) return RM_ERROR;
    ctx->BufferingDone = 1;
    return RM_OK;
}

// Fetches one command and runs it. No command within the timeout counts as success, and the status
// callback is then not called.
RMstatus tarvoaudio_process_key(struct RMLibPlayHandle* h, RMuint32 timeoutUs)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    // A request left over from an earlier command must not be taken for the result of this one.
    ctx->process_action_goto = RMProcess_key_goto_none;
    struct RMFPPlaybackCommand* cmd = &h->command_status.lastCommand;
    if (rmlibplay_get_command(h, cmd, timeoutUs) != RM_OK) {
        ctx->process_action_goto = RMProcess_key_goto_none;
        return RM_OK;
    }
    RMstatus st = rmlibplay_process_command(h, cmd);
    h->command_status.lastCommandStatus = st;
    if (h->profile.notify_command_status != nullptr) {
        // The callback gets a copy, so whatever it writes there cannot change the status kept in
        // the handle.
        struct RMFPCommandStatus copy = h->command_status;
        h->profile.notify_command_status(h->callback_context, &copy);
    }
    return st;
}

// Holding no buffer is success, so repeated calls do no harm. On a failed release the pointer and
// size are kept, which lets a later call try again.
RMstatus tarvoaudio_flush_and_release_buffer(struct RMLibPlayHandle* h)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    if (ctx->pAudioBuf == nullptr) return RM_OK;
    RMstatus st = RUAReleaseBuffer(ctx->pDMA, ctx->pAudioBuf);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "Cannot release buffer\n");
        RMNOTIFY(nullptr, st, "Cannot flush and release buffer\n");
        return st;
    }
    ctx->pAudioBuf = nullptr;
    ctx->size_to_send = 0;
    return RM_OK;
}
