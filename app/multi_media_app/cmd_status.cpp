// The outcome of a completed playback command.
#include <cstdio>

#include "app/multi_media_app/player_internal.h"

namespace
{

void print_command(const struct RMFPPlaybackCommand& c)
{
    long n = static_cast<long>(c.speed.N);
    unsigned long m = static_cast<unsigned long>(c.speed.M);
    long id = static_cast<long>(c.stream_id);
    switch (c.command) {
        case RMFP_Playback_command_Play:
            printf("Command: play %ld/%lu", n, m);
            break;
        case RMFP_Playback_command_Pause:
            printf("Command: pause");
            break;
        case RMFP_Playback_command_Resume:
            printf("Command: resume");
            break;
        case RMFP_Playback_command_Stop:
            printf("Command: stop");
            break;
        case RMFP_Playback_command_Seek: {
            unsigned long target = static_cast<unsigned long>(c.seek.target);
            if (c.seek.type == RMFP_seek_to_time) printf("Command: seek to time: %lu", target);
            if (c.seek.type == RMFP_seek_to_percentage) printf("Command: seek to percentage: %lu", target);
            if (c.seek.type == RMFP_seek_forward) printf("Command: seek forward for: %lu", target);
            break;
        }
        case RMFP_Playback_command_NextPicture:
            printf("Command: next");
            break;
        case RMFP_Playback_command_IForward:
            printf("Command: ifwd %ld/%lu", n, m);
            break;
        case RMFP_Playback_command_IBackward:
            printf("Command: ibwd %ld/%lu", n, m);
            break;
        case RMFP_Playback_command_SilentForward:
            printf("Command: silentfwd %ld/%lu", n, m);
            break;
        case RMFP_Playback_command_SilentBackward:
            printf("Command: silentbwd %ld/%lu", n, m);
            break;
        case RMFP_Playback_command_Quit:
            printf("Command: quit");
            break;
        case RMFP_Playback_command_SwitchVideo:
            printf("Command: switch video: %ld", id);
            break;
        case RMFP_Playback_command_SwitchAudio:
            printf("Command: switch audio: %ld", id);
            break;
        case RMFP_Playback_command_SwitchSPU:
            printf("Command: switch spu: %ld", id);
            break;
        case RMFP_Playback_command_SwitchProgram:
            printf("Command: switch program: %ld", id);
            break;
        case RMFP_Playback_command_SwitchMulticast:
            printf("Command: switch multicast");
            break;
        case RMFP_Playback_command_Debug:
            printf("Command: debug: %ld/%ld", static_cast<long>(c.debug.param1), static_cast<long>(c.debug.param2));
            break;
        case RMFP_Playback_command_Print_Information:
            printf("Command: print information: %ld/%ld", static_cast<long>(c.debug.param1),
                   static_cast<long>(c.debug.param2));
            break;
        case RMFP_Playback_command_Print_Teletext:
            printf("Command: print teletext: %ld/%ld", static_cast<long>(c.teletext.magazine),
                   static_cast<long>(c.teletext.page));
            break;
        case RMFP_Playback_command_ApplyDelayToOutputs:
            printf("Command: apply delay to outputs (v:%ld a:%ld)", static_cast<long>(c.delay.video_ms),
                   static_cast<long>(c.delay.audio_ms));
            break;
        case RMFP_Playback_command_ReconfigureOutports:
            printf("Command: reconfigure outports");
            break;
        case RMFP_Playback_command_SubsParams:
            printf("Command: change subs params");
            break;
        case RMFP_Playback_command_SwitchVariant:
            printf("Command: switch playlist variant");
            break;
        case RMFP_Playback_command_AddExternalSubtitles:
            printf("Command: add text subs");
            break;
        case RMFP_Playback_command_Play_Iframe:
            printf("Command: play I frame %ld/%lu", n, m);
            break;
        default:
            break;
    }
}

}  // namespace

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
    print_command(c);
    if (st == RM_OK) {
        printf(" %s\n", RMstatusToString(st));
    } else if (st == RM_PENDING) {
        printf(" PENDING: %s\n", RMstatusToString(st));
    } else {
        printf(" ERROR: %s\n", RMstatusToString(st));
    }
    if (st != RM_OK) return RM_OK;
    RMFPStreamProperties& p = static_cast<multi_media_contex_type*>(pContext)->stream_properties;
    switch (c.command) {
        case RMFP_Playback_command_SwitchVideo:
            p.valid_properties_mask |= RMFP_stream_properties_video;
            p.video = {};
            p.video.id = c.stream_id;
            p.picture = {};
            break;
        case RMFP_Playback_command_SwitchAudio:
            p.valid_properties_mask |= RMFP_stream_properties_audio;
            p.audio = {};
            p.audio.id = c.stream_id;
            break;
        case RMFP_Playback_command_SwitchSPU:
            p.valid_properties_mask |= RMFP_stream_properties_subtitles;
            p.subtitles.id = c.stream_id;
            break;
        default:
            break;
    }
    return RM_OK;
}
