// The playback library's run helpers for demultiplexing plug-ins: the common
// opening of the STC and of the demultiplexer task, the buffering check, the
// periodic task, the playback timer, statistics and the actions' device calls.
#pragma once

#include "platform/media_sdk/demux.h"
#include "platform/media_sdk/rmlibplay.h"
#include "platform/media_sdk/rmlibplay_common.h"
#include "platform/media_sdk/rmlibplay_control.h"

struct RMSTC;

// rmlibplay_demux_common_open_stc and _open_demux_task (rmlibplay_common.h)
// take the playback's STC (at 90 kHz) and demultiplexer task from the
// profile's get callbacks into pSTCSource and pDemuxSource; the closes hand
// them back through the release callbacks.
// The STC of the playback (pSTCSource), or null.
struct RMSTC* rmlibplay_stc_of(struct RMLibPlayHandle* pHandle);

// Buffering: counts bytes about to be sent; *pLeave when the stage has held
// a quarter of the DMA pool or lasted a second.
RMstatus rmlibplay_internal_check_buffering_state(struct RMLibPlayHandle* pHandle, RMuint32 sizeToSend, RMbool* pLeave);
// Once a second: the playback status to notify_playback_status.
RMstatus rmlibplay_periodic_task(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_set_playback_timer(struct RMLibPlayHandle* pHandle, RMuint64 timeMs);
// Played time in ms: the playback timer plus the STC's progress since.
RMstatus RMLibPlayGetPlaybackTime(struct RMLibPlayHandle* pHandle, RMuint64* pTimeMs);
// Stops the STC and clears the events.
RMstatus rmlibplay_stop_all(struct RMLibPlayHandle* pHandle);

// Statistics of what the decoders got.
struct emhwlib_info {
    RMuint32 ValidFields;  // 1: TimeStamp holds a time stamp
    RMuint64 TimeStamp;
    RMuint32 FirstAccessUnitPointer;
};
RMstatus rmlibplay_statistics_notify_send(struct RMLibPlayHandle* pHandle, RMuint32 bytes,
                                          const struct emhwlib_info* pInfo, RMuint32 resolution, RMuint32 device);
// What the statistics hold for a device (2 video, 4 audio).
struct RMLibPlayDeviceStatistics {
    RMuint64 bytes;
    RMuint64 lastTimeStamp;
    RMuint32 notices;
};
RMstatus rmlibplay_statistics_get(struct RMLibPlayHandle* pHandle, RMuint32 device,
                                  struct RMLibPlayDeviceStatistics* pOut);

// ---- Device calls of the playback actions ----------------------------------------------
RMstatus DCCPauseDemuxTask(struct DCCDemuxTask* pTask);
RMstatus DCCPauseVideoSource(void* pSource);
RMstatus DCCPauseMultipleAudioSource(void* pSource);
RMstatus DCCPauseSPUSource(void* pSource);
RMstatus DCCSTCGetTime(struct RMSTC* pStc, RMint64* pTime, RMuint32 resolution);
RMstatus DCCSTCSetVideoOffset(struct RMSTC* pStc, RMint32 offset, RMuint32 resolution);
RMstatus DCCSTCSetAudioOffset(struct RMSTC* pStc, RMint32 offset, RMuint32 resolution);

RMstatus rmlibplay_demux_common_sync_timer_with_decoder_pts(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_internal_set_audio_pitch(struct RMLibPlayHandle* pHandle, RMint32 pitch);
RMstatus rmlibplay_subtitles_update_parameters(struct RMLibPlayHandle* pHandle, struct RMFPSubsParams* pParams);
RMstatus rmlibplay_subtitles_fill_meta_data_table(struct RMLibPlayHandle* pHandle,
                                                  struct RMFPStreamMetadata* pMetadata);
RMstatus rmliplay_internal_notify_streams_properties(struct RMLibPlayHandle* pHandle, RMuint32 streams, RMint32 id);
RMstatus rmlibplay_process_play_accurate_seek(struct RMLibPlayHandle* pHandle, RMuint32* pDevices);
