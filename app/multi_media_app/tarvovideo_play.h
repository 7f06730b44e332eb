// Video plug-in: play, stop, command processing and recovery.
#pragma once

#include "app/multi_media_app/tarvovideo.h"

typedef enum {
    RMProcess_key_goto_none = 15,
    RMProcess_key_goto_noaction = 16,
    RMProcess_key_goto_cleanup = 17,
} RMProcess_key_goto;

typedef enum {
    DCCStopMode_BlackFrame = 0,
    DCCStopMode_LastFrame = 1,
} DCCStopMode;

RMstatus Play(struct RMLibPlayHandle* pHandle, RMuint32 devices, RMuint32 mode);
RMstatus Stop(struct RMLibPlayHandle* pHandle, RMuint32 devices, RMuint32 mode, RMbool keepSequence,
              RMbool clearEvents);
RMstatus RecoverRmPendStatus(struct RMLibPlayHandle* pHandle);
RMstatus update_section_filter_version(struct RMLibPlayHandle* pHandle, RMuint32 type, RMbool reset, RMuint8 version);
// Runs the forced command, or fetches one (waiting up to timeoutUs); an
// RMProcess_key_goto.
RMuint32 process_key(struct RMLibPlayHandle* pHandle, struct RMFPPlaybackCommand* pCommand, RMuint32 timeoutUs);
RMstatus basic_action_quit(struct RMLibPlayHandle* pHandle);
