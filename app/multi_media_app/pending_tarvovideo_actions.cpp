// Not built yet: the playback actions of the video plug-in; each refuses
// its command (RM_NOT_IMPLEMENTED), which the command processing ignores.
#include "app/multi_media_app/tarvovideo_actions.h"

// Provides the playback actions as stand-alone functions that ignore their arguments, change no
// state and return RM_NOT_IMPLEMENTED. When command processing hands that status back, process_key
// answers RMProcess_key_goto_none, as it does for RM_PENDING and RM_INVALID_COMMAND, so playback
// is not sent into clean-up.
RMstatus basic_action_notify(struct RMLibPlayHandle*, RMuint32)
{
    return RM_NOT_IMPLEMENTED;
}
RMstatus basic_action_pause(struct RMLibPlayHandle*, RMuint32)
{
    return RM_NOT_IMPLEMENTED;
}
RMstatus basic_action_set_stc_speed(struct RMLibPlayHandle*, RMint32, RMuint32)
{
    return RM_NOT_IMPLEMENTED;
}
RMstatus basic_action_bufferize(struct RMLibPlayHandle*, RMuint32)
{
    return RM_NOT_IMPLEMENTED;
}
// The status matters: on RM_OK process_key returns the context's ProcessActionGoto, which nothing
// here sets, and on a failure it does not list it returns RMProcess_key_goto_cleanup.
RMstatus basic_action_seek(struct RMLibPlayHandle*, RMuint32, RMuint32, RMuint32)
{
    return RM_NOT_IMPLEMENTED;
}
RMstatus basic_action_apply_delay_to_outputs(struct RMLibPlayHandle*, RMint32, RMint32)
{
    return RM_NOT_IMPLEMENTED;
}
RMstatus basic_action_change_audio_pitch(struct RMLibPlayHandle*, RMint32)
{
    return RM_NOT_IMPLEMENTED;
}
RMstatus basic_action_demux_iframe(struct RMLibPlayHandle*, RMint32, RMuint32)
{
    return RM_NOT_IMPLEMENTED;
}
RMstatus basic_action_change_subs_parameters(struct RMLibPlayHandle*, struct RMFPSubsParams*)
{
    return RM_NOT_IMPLEMENTED;
}
RMstatus basic_action_resync_stc_to_last_decoded_access_unit(struct RMLibPlayHandle*)
{
    return RM_NOT_IMPLEMENTED;
}
RMstatus basic_action_fast_audio_recovery(struct RMLibPlayHandle*)
{
    return RM_NOT_IMPLEMENTED;
}
RMstatus basic_action_debug(struct RMLibPlayHandle*, RMint32, RMint32)
{
    return RM_NOT_IMPLEMENTED;
}
RMstatus basic_action_print_information(struct RMLibPlayHandle*, RMint32, RMint32)
{
    return RM_NOT_IMPLEMENTED;
}
RMstatus basic_action_print_teletext(struct RMLibPlayHandle*, RMint32, RMint32)
{
    return RM_NOT_IMPLEMENTED;
}
