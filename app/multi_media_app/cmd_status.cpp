// The outcome of a completed playback command.
#include <cstdio>

#include "app/multi_media_app/player_internal.h"

namespace {

// The command part of the line, into line.
void command_text(const struct RMFPPlaybackCommand& c, char* line, size_t size)
{
    // The values are widened to long so that they match the %ld and %lu formats whatever the width
    // of the RM types. They are read for every command, but mean something only in the cases that
    // print them.
    long n = static_cast<long>(c.speed.N);
    unsigned long m = static_cast<unsigned long>(c.speed.M);
    long id = static_cast<long>(c.stream_id);
    switch (c.command) {
    case RMFP_Playback_command_Play:
        // Speeds are printed as the fraction they are stored as: N 1 and M 8 give "play 1/8", an
        // eighth of normal speed.
        snprintf(line, size, "Command: play %ld/%lu", n, m);
        break;
    case RMFP_Playback_command_Pause:
        snprintf(line, size, "Command: pause");
        break;
    case RMFP_Playback_command_Resume:
        snprintf(line, size, "Command: resume");
        break;
    case RMFP_Playback_command_Stop:
        snprintf(line, size, "Command: stop");
        break;
    case RMFP_Playback_command_Seek: {
        unsigned long target = static_cast<unsigned long>(c.seek.target);
        // The unit of target depends on the type, so each type has its own wording. The three
        // tests exclude each other, and another type leaves the line as the caller set it.
        if (c.seek.type == RMFP_seek_to_time) snprintf(line, size, "Command: seek to time: %lu", target);
        if (c.seek.type == RMFP_seek_to_percentage) snprintf(line, size, "Command: seek to percentage: %lu", target);
        if (c.seek.type == RMFP_seek_forward) snprintf(line, size, "Command: seek forward for: %lu", target);
        break;
    }
    case RMFP_Playback_command_NextPicture:
        snprintf(line, size, "Command: next");
        break;
    case RMFP_Playback_command_IForward:
        snprintf(line, size, "Command: ifwd %ld/%lu", n, m);
        break;
    // The direction also shows in the sign: the CEC rewind key arrives here as "ibwd -4/1".
    case RMFP_Playback_command_IBackward:
        snprintf(line, size, "Command: ibwd %ld/%lu", n, m);
        break;
    case RMFP_Playback_command_SilentForward:
        snprintf(line, size, "Command: silentfwd %ld/%lu", n, m);
        break;
    case RMFP_Playback_command_SilentBackward:
        snprintf(line, size, "Command: silentbwd %ld/%lu", n, m);
        break;
    case RMFP_Playback_command_Quit:
        snprintf(line, size, "Command: quit");
        break;
    case RMFP_Playback_command_SwitchVideo:
        snprintf(line, size, "Command: switch video: %ld", id);
        break;
    case RMFP_Playback_command_SwitchAudio:
        snprintf(line, size, "Command: switch audio: %ld", id);
        break;
    case RMFP_Playback_command_SwitchSPU:
        snprintf(line, size, "Command: switch spu: %ld", id);
        break;
    case RMFP_Playback_command_SwitchProgram:
        snprintf(line, size, "Command: switch program: %ld", id);
        break;
    case RMFP_Playback_command_SwitchMulticast:
        snprintf(line, size, "Command: switch multicast");
        break;
    case RMFP_Playback_command_Debug:
        snprintf(line, size, "Command: debug: %ld/%ld", static_cast<long>(c.debug.param1),
                 static_cast<long>(c.debug.param2));
        break;
    // Shares the two debug parameters with the command above, so both numbers are read from the
    // same fields.
    case RMFP_Playback_command_Print_Information:
        snprintf(line, size, "Command: print information: %ld/%ld", static_cast<long>(c.debug.param1),
                 static_cast<long>(c.debug.param2));
        break;
    case RMFP_Playback_command_Print_Teletext:
        snprintf(line, size, "Command: print teletext: %ld/%ld", static_cast<long>(c.teletext.magazine),
                 static_cast<long>(c.teletext.page));
        break;
    case RMFP_Playback_command_ApplyDelayToOutputs:
        snprintf(line, size, "Command: apply delay to outputs (v:%ld a:%ld)", static_cast<long>(c.delay.video_ms),
                 static_cast<long>(c.delay.audio_ms));
        break;
    case RMFP_Playback_command_ReconfigureOutports:
        snprintf(line, size, "Command: reconfigure outports");
        break;
    case RMFP_Playback_command_SubsParams:
        snprintf(line, size, "Command: change subs params");
        break;
    case RMFP_Playback_command_SwitchVariant:
        snprintf(line, size, "Command: switch playlist variant");
        break;
    case RMFP_Playback_command_AddExternalSubtitles:
        snprintf(line, size, "Command: add text subs");
        break;
    case RMFP_Playback_command_Play_Iframe:
        snprintf(line, size, "Command: play I frame %ld/%lu", n, m);
        break;
    // An unlisted command writes nothing. The caller passes in an empty string, so its printed
    // line then holds only the status.
    default:
        break;
    }
}

}  // namespace

// Prints the outcome, then brings the stored stream properties in line with a successful stream
// switch. The return value concerns the notification itself: a failed command still gives RM_OK,
// and only a null argument gives an error.
RMstatus notify_command_status(void* pContext, struct RMFPCommandStatus* pStatus)
{
    if (pContext == nullptr) {
        fprintf(stderr, "got NULL pointer for %s\n", "pContext");
        return RM_FATALINVALIDPOINTER;
    }
    if (pStatus == nullptr) {
        fprintf(stderr, "got NULL pointer for %s\n", "pStatus");
        return RM_FATALINVALIDPOINTER;
    }
    const RMFPPlaybackCommand& c = pStatus->lastCommand;
    RMstatus st = pStatus->lastCommandStatus;
    // One write, so lines of other tasks do not come in between.
    char line[128] = "";
    // Text longer than the buffer would be cut off by snprintf, never written past the end.
    command_text(c, line, sizeof line);
    // Success gets no prefix, and a pending command is kept apart from an error.
    const char* kind = st == RM_OK ? "" : st == RM_PENDING ? "PENDING: " : "ERROR: ";
    printf("%s %s%s\n", line, kind, RMstatusToString(st));
    // A pending or failed switch must not touch the properties, which still describe the stream in
    // use.
    if (st != RM_OK) return RM_OK;
    // The cast is unchecked: the context registered with this callback must be a
    // multi_media_contex_type.
    RMFPStreamProperties& p = static_cast<multi_media_contex_type*>(pContext)->stream_properties;
    switch (c.command) {
    case RMFP_Playback_command_SwitchVideo:
        p.valid_properties_mask |= RMFP_stream_properties_video;
        // Cleared before the id is set, since the old values describe the previous stream. The
        // picture data goes too, as it belongs to that video. The mask is only added to, so audio
        // and subtitle properties stay valid.
        p.video = {};
        p.video.id = c.stream_id;
        p.picture = {};
        break;
    case RMFP_Playback_command_SwitchAudio:
        p.valid_properties_mask |= RMFP_stream_properties_audio;
        // As for video, nothing of the previous audio stream survives except its bit in the mask;
        // the picture data is left alone.
        p.audio = {};
        p.audio.id = c.stream_id;
        break;
    case RMFP_Playback_command_SwitchSPU:
        p.valid_properties_mask |= RMFP_stream_properties_subtitles;
        // Only the id is replaced here; the other subtitle fields keep their values, unlike in the
        // video and audio cases.
        p.subtitles.id = c.stream_id;
        break;
    // Other commands, including a program switch, leave the stored properties as they are.
    default:
        break;
    }
    return RM_OK;
}
