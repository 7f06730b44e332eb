// Play, stop, command processing and recovery of the video plug-in.
#include "app/multi_media_app/tarvovideo_play.h"

// Not built yet: Play of the devices; nothing is started.
RMstatus Play(struct RMLibPlayHandle* /*pHandle*/, RMuint32 /*devices*/, RMuint32 /*mode*/)
{
    return RM_OK;
}

// Not built yet: Stop of the devices; nothing is stopped.
RMstatus Stop(struct RMLibPlayHandle* /*pHandle*/, RMuint32 /*devices*/, RMuint32 /*mode*/, RMbool /*keepSequence*/,
              RMbool /*clearEvents*/)
{
    return RM_OK;
}

// Not built yet: the stop, PAT reset and play of a recovery; nothing is done.
RMstatus RecoverRmPendStatus(struct RMLibPlayHandle* /*pHandle*/)
{
    return RM_OK;
}

// Not built yet: the version filter of the PAT and PMT sections; left as it is.
RMstatus update_section_filter_version(struct RMLibPlayHandle* /*pHandle*/, RMuint32 /*type*/, RMbool /*reset*/,
                                       RMuint8 /*version*/)
{
    return RM_OK;
}

// Not built yet: command processing with status reports; this one only runs
// the command and turns a failure into clean-up.
RMuint32 process_key(struct RMLibPlayHandle* pHandle, struct RMFPPlaybackCommand* pCommand, RMuint32 timeoutUs,
                     RMuint32 /*reserved*/)
{
    RMFPPlaybackCommand fetched;
    if (pCommand == nullptr) {
        if (rmlibplay_get_command(pHandle, &fetched, timeoutUs) != RM_OK) return RMProcess_key_goto_none;
        pCommand = &fetched;
    }
    RMstatus st = rmlibplay_process_command(pHandle, pCommand);
    if (st == RM_OK) return tarvo_context(pHandle)->ProcessActionGoto;
    if (st == RM_PENDING || st == RM_NOT_IMPLEMENTED || st == RM_INVALID_COMMAND) return RMProcess_key_goto_none;
    return RMProcess_key_goto_cleanup;
}

// Not built yet: the quit action; this one only asks for the clean-up.
RMstatus basic_action_quit(struct RMLibPlayHandle* pHandle)
{
    tarvo_context(pHandle)->ProcessActionGoto = RMProcess_key_goto_cleanup;
    return RM_OK;
}
