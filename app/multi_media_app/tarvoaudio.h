// Network audio plug-in: playback context, drift control and compaction,
// the basic actions and the sending of PCM frames to the decoder.
#pragma once

#include <cstdio>

#include "app/multi_media_app/brd_preproc.h"
#include "app/multi_media_app/player_internal.h"

// Loop control of the audio plug-in's main loop.
typedef enum {
    RMProcess_key_goto_none = 15,
    RMProcess_key_goto_cleanup = 16,
} RMProcess_key_goto;

// What is done with the frame in hand to keep the queued audio in its window:
// FC_NORMAL sent once, FC_DROP compacted (15 of every 16 sample frames kept),
// FC_INSERT sent twice. The values are the pre-processing's.
typedef FC_OPERATIONS FC_OPER;

// Shared PCM buffer and frames: 16-bit stereo sample frames, 4 bytes each.
#define TARVO_AUDIO_PCM_BYTES 4096
#define TARVO_AUDIO_MAX_FRAMES (TARVO_AUDIO_PCM_BYTES / 4)

typedef struct {
    RMuint32 cmpr_pcm[TARVO_AUDIO_MAX_FRAMES];  // sample frames waiting for compaction
    RMuint32 cmpr_len;                          // how many
    RMuint32 cmpr_frames;                       // frame length (N) they were cut for
    FC_OPER fc;                                 // operation of the current frame
} audio_ctrl_t;

struct TarvoAudioPlaybackContext {
    RMuint32 AudioInstances;
    RMbool SeekSupported;
    RMuint32 AudioPTSScale;
    RMbool SendFirstPTS;
    RMbool BufferingDone;
    struct RMFPPlaybackOptions* pPlaybackOptions;
    struct RMFPAudioOptions* pAudioOptions;
    struct RMLibPlayAudioProfile AudioProfile;
    RMuint8* pAudioBuf;
    struct RMFPStreamMetadata Metadata;
    RMbool NotifyMetadata;
    RMProcess_key_goto process_action_goto;
    RMuint32 size_to_send;
    RMuint32 frameSize;
    RMuint64 localTime;
    RMuint64 remainTime;
    RMsocket multicast_socket;
    RMbool multicast_open;  // descriptor 0 is a socket too

    // Resources the playback holds.
    struct RMSTC* pStc;
    struct DCCMultipleAudioSource* pMultipleAudioSource;
    struct RUABufferPool* pDMA;
    struct RMLibPlayBasicActionCallbacks actions;
    // Buffering: start time (ms) and bytes, pause after buffering.
    RMuint64 bufferingStartMs;
    RMuint64 bufferingBytes;
    RMbool pauseAfterBuffering;
    RMuint32 accurateSeekState;  // RMLibPlayAccurateSeek_state
    RMbool notifyStreamProperties;
};

extern audio_ctrl_t gAudioCtrlInfo;
// Buffer requests in a row that gave no buffer; kept across playbacks.
extern RMuint32 gRmPendNum;
// Process-wide PCM buffer the pre-processing writes into.
extern RMuint8 bufer[TARVO_AUDIO_PCM_BYTES];

#define TARVO_AUDIO_CMD_MASK 0x58005fu
#define TARVO_AUDIO_CMD_MASK_LINEAR 0x58001fu
#define TARVO_AUDIO_MAX_PEND 50

RMstatus rmlibplay_query_tarvoaudio(struct RMLibPlayHandle* pHandle, struct RMLibPlayHandlerProfile* pProfile);

// ---- Time line and drift (tarvoaudio_drift.cpp) -----------------------------------------
// Duration in 90 kHz ticks of 1 << code sample frames at rate Hz; the
// division's remainder is carried in *remain (units of 1/rate tick).
RMuint64 tarvoaudio_frame_duration(RMuint32 code, RMuint32 rate, RMuint64* remain);
// The drift decision for a frame of duration F at STC time T: the operation,
// with *L (the running PTS) and *sendFirst updated.
FC_OPER tarvoaudio_decide(RMuint64 T, RMuint64 F, RMuint64* L, RMbool* sendFirst, FC_OPER previous);
// Appends the sample frames of in[*pos..n) that compaction keeps (index not
// a multiple of 16) to ctrl->cmpr_pcm until it holds n; true when it is full
// (the caller sends it and empties it), *pos then tells where to go on.
bool tarvoaudio_compact(audio_ctrl_t* ctrl, const RMuint32* in, RMuint32 n, RMuint32* pos);

// ---- Actions (tarvoaudio_actions.cpp) ------------------------------------------------------
void tarvoaudio_install_actions(struct RMLibPlayHandle* pHandle);
RMstatus tarvoaudio_play(struct RMLibPlayHandle* pHandle, RMuint32 devices);
RMstatus tarvoaudio_notify_metadata(struct RMLibPlayHandle* pHandle);
RMstatus tarvoaudio_leave_buffering_state(struct RMLibPlayHandle* pHandle);
RMstatus tarvoaudio_process_key(struct RMLibPlayHandle* pHandle, RMuint32 timeoutUs);
RMstatus tarvoaudio_flush_and_release_buffer(struct RMLibPlayHandle* pHandle);

// ---- Sending (tarvoaudio_send.cpp) -----------------------------------------------------------
// RM_OK with *ppBuf (NULL when no buffer is free), or the pool's error.
RMstatus tarvoaudio_get_buffer(struct RMLibPlayHandle* pHandle, RMuint8** ppBuf);
// RM_OK when the playback goes on, else the failing status (playback ends).
RMstatus tarvoaudio_send_audio(struct RMLibPlayHandle* pHandle, RMuint64 pts);
// Plays the frame of code frameSize now in bufer at rate (Hz): PTS, drift
// decision, sending. RM_OK when the playback goes on.
RMstatus tarvoaudio_process_pcm(struct RMLibPlayHandle* pHandle, RMuint32 rate);
// Reopens the decoder at a new rate; the change is given up (and the
// playback goes on) when a step fails.
void tarvoaudio_adj_sample_rate(struct RMLibPlayHandle* pHandle, RMuint32 rate);
// Time resolutions of the audio side and the STC, then the STC set to the
// options' offset and the playback timer started; each failure is reported.
RMstatus tarvoaudio_set_time_resolutions(struct RMLibPlayHandle* pHandle);
RMstatus tarvoaudio_start_time_line(struct RMLibPlayHandle* pHandle);
// The STC time in 90 kHz ticks; false when it cannot be read.
bool tarvoaudio_read_stc(struct RMLibPlayHandle* pHandle, RMuint64* pTime);

inline TarvoAudioPlaybackContext* tarvoaudio_context(struct RMLibPlayHandle* pHandle)
{
    return static_cast<TarvoAudioPlaybackContext*>(pHandle->pMainContext);
}
