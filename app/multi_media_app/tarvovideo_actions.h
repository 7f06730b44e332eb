// Video plug-in: playback actions, the buffering stage, the metadata notice
// and the PTS statistics.
#pragma once

#include "app/multi_media_app/tarvovideo.h"

// A nonzero force skips the wait for decoder data; outside the buffering stage it has no effect.
RMstatus leave_buffering_stage(struct RMLibPlayHandle* pHandle, RMbool force);
RMstatus notify_metadata(struct RMLibPlayHandle* pHandle);
// The caller keeps the last PTS and byte count between calls, and both pointers must be valid.
// Start the PTS at 0 to mark that there is no earlier one.
RMstatus notify_new_pts(struct RMLibPlayHandle* pHandle, struct DCCDemuxOutput* pOutput, RMint64* pLastPts,
                        RMuint32* pLastByteCount, RMuint32 device);

RMstatus basic_action_bufferize(struct RMLibPlayHandle* pHandle, RMuint32 type);
RMstatus basic_action_pause(struct RMLibPlayHandle* pHandle, RMuint32 mask);
// The target is milliseconds, a percentage or a forward distance, depending on the type; the other
// types ignore it.
RMstatus basic_action_seek(struct RMLibPlayHandle* pHandle, RMuint32 type, RMuint32 target, RMuint32 accurate);
RMstatus basic_action_set_stc_speed(struct RMLibPlayHandle* pHandle, RMint32 N, RMuint32 M);
RMstatus basic_action_apply_delay_to_outputs(struct RMLibPlayHandle* pHandle, RMint32 videoMs, RMint32 audioMs);
RMstatus basic_action_notify(struct RMLibPlayHandle* pHandle, RMuint32 flags);
RMstatus basic_action_debug(struct RMLibPlayHandle* pHandle, RMint32 type, RMint32 parameter);
RMstatus basic_action_resync_stc_to_last_decoded_access_unit(struct RMLibPlayHandle* pHandle);
RMstatus basic_action_fast_audio_recovery(struct RMLibPlayHandle* pHandle);
RMstatus basic_action_change_subs_parameters(struct RMLibPlayHandle* pHandle, struct RMFPSubsParams* pParams);
RMstatus basic_action_change_audio_pitch(struct RMLibPlayHandle* pHandle, RMint32 pitch);
RMstatus basic_action_print_information(struct RMLibPlayHandle* pHandle, RMint32 type, RMint32 parameter);
RMstatus basic_action_print_teletext(struct RMLibPlayHandle* pHandle, RMint32 magazine, RMint32 page);
// Only the sign of N is used, and M is ignored.
RMstatus basic_action_demux_iframe(struct RMLibPlayHandle* pHandle, RMint32 N, RMuint32 M);

// Seek types of the seek action.
enum {
    // These values select a case in basic_action_seek and differ from the type in RMLibPlaySeek:
    // 28 is passed on as 0 and 29 as 2.
    RMLibPlay_seek_to_last_decoded_unit = 26,
    RMLibPlay_seek_to_stc = 27,
    RMLibPlay_seek_to_time = 28,
    RMLibPlay_seek_to_percentage = 29,
    RMLibPlay_seek_to_zero = 30,
    RMLibPlay_seek_forward = 31,
};
