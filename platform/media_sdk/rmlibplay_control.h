// Playback library and decoder control for demultiplexing plug-ins: the PSI
// parsers by table, stream types from descriptors and their codec profiles,
// starting and stopping the demultiplexer and the decoders, module
// properties, statistics, subtitle flushes and the playback timer.
#pragma once

#include "platform/media_sdk/rmlibplay_demux.h"

// ---- Module properties (RUASetProperty / RUAGetProperty) --------------------------
enum {
    RMAudioDecoderPropertyID_SyncSTCEnable = 4267,             // RMbool
    RMDemuxTaskPropertyID_PidBankPCRPid = 4472,                // RMuint16
    RMDemuxTaskPropertyID_TimerSync = 4473,                    // RMuint32 EMhwlibTimerSync
    RMDemuxTaskPropertyID_PcrDiscontinuity = 4474,             // RMDemuxTaskPcrDiscontinuity
    RMDemuxTaskPropertyID_InputParameters = 4476,              // RMDemuxTaskInputParameters
    RMDemuxTaskPropertyID_IdleInputPort = 4477,                // RMuint32
    RMDemuxTaskPropertyID_InputPortProtocol = 4478,            // RMuint32
    RMDemuxTaskPropertyID_TSSyncLockCount = 4479,              // RMuint32
    RMDemuxTaskPropertyID_Flags = 4480,                        // RMuint32
    RMDemuxTaskPropertyID_TsSkipBytes = 4481,                  // RMuint32
    RMDemuxTaskPropertyID_FirstPcrOrPtsDetection = 4482,       // RMDemuxTaskFirstPcrOrPtsDetection
    RMVideoDecoderPropertyID_StorePreviousVideoHeader = 6197,  // RMbool
    RMSTCPropertyID_DiscontinuityProcessingMethod = 6301,      // RMuint32
};

enum {
    EMhwlibTimerSync_None = 0,
    EMhwlibTimerSync_FirstPcrSetStc = 3,
};

struct RMDemuxTaskPcrDiscontinuity {
    RMuint32 threshold;  // 90 kHz ticks
    RMuint32 time_resolution;
};
struct RMDemuxTaskFirstPcrOrPtsDetection {
    RMuint32 wait_for_pcr_time;  // 45 kHz ticks
    RMuint32 pts_taken_as_pcr_offset;
};
struct RMDemuxTaskInputParameters {
    RMuint32 input_type;   // 0 memory, 1 serial SPI, 2 parallel SPI
    RMuint32 source_type;  // 2 DVD, 3 program stream, 4 transport stream
};

// The last value set on a module's property (size bytes), false when never
// set since the last reset of the software SDK.
bool rm_module_property(RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 size);

// ---- Stop and play modes ------------------------------------------------------------
typedef enum {
    DCCStopMode_BlackFrame = 0,
    DCCStopMode_LastFrame = 1,
} DCCStopMode;

typedef enum {
    DCCVideoPlayFwd = 3,
    DCCVideoPlayIFrame = 5,
    DCCVideoPlayNextFrame = 6,
} DCCVideoPlayCommand;

// ---- PSI by table ------------------------------------------------------------------
RMstatus DCCParsePAT(const RMuint8* pSection, RMuint32 size, struct DCCPATInfoType* pPat);
RMstatus DCCParsePMT(const RMuint8* pSection, RMuint32 size, struct DCCPMTInfoType* pPmt);

// Stream types as the playback library knows them.
typedef enum {
    STREAM_TYPE_UNKNOWN = 0,
    STREAM_TYPE_MPEG1_VIDEO = 1,
    STREAM_TYPE_MPEG2_VIDEO = 2,
    STREAM_TYPE_MPEG4_VIDEO = 3,
    STREAM_TYPE_H264_VIDEO = 4,
    STREAM_TYPE_VC1_VIDEO = 5,
    STREAM_TYPE_AVS_VIDEO = 6,
    STREAM_TYPE_MPEG1_AUDIO = 20,
    STREAM_TYPE_MPEG2_AUDIO = 21,
    STREAM_TYPE_AAC_AUDIO = 22,
    STREAM_TYPE_AC3_AUDIO = 23,
    STREAM_TYPE_DTS_AUDIO = 24,
    STREAM_TYPE_LPCM_AUDIO = 25,
    STREAM_TYPE_TRUEHD_AUDIO = 26,  // lossless audio with an AC-3 core (transport priority 1)
    STREAM_TYPE_DVB_SUBTITLES = 40,
    STREAM_TYPE_DVD_SUBPICTURES = 41,
    STREAM_TYPE_TELETEXT = 42,
} RMstreamType;

// The stream type of an elementary stream from its stream_type byte and its
// descriptor bytes: RM_OK, or RM_ERROR for a stream the library cannot play.
RMstatus RMvdemuxM2TGetStreamTypeWithDescriptor(const RMuint8* pDescriptors, RMuint32 size, RMuint32 stream_type,
                                                RMuint32* pStreamType, RMuint32 ts_skip, RMuint32 reserved);

// What a stream type feeds (DCCStreamKind) and its codec profile: RM_OK
// when the library can play it.
struct RMLibPlayStreamProfile {
    RMuint32 kind;  // DCCStreamKind
    struct RMLibPlayVideoProfile video;
    struct RMLibPlayAudioProfile audio;
    struct RMLibPlaySPUProfile spu;
};
RMstatus rmlibplay_demux_common_get_profile_from_stream_type(struct RMLibPlayHandle* pHandle, RMuint32 streamType,
                                                             RMuint32 reserved1, RMuint32 reserved2,
                                                             struct RMLibPlayStreamProfile* pProfile,
                                                             RMuint32 reserved3);

// ---- Device control -----------------------------------------------------------------
// A stopped demultiplexer task drops the data it is sent.
RMstatus DCCStopDemuxTask(struct DCCDemuxTask* pTask);
RMstatus DCCPlayDemuxTask(struct DCCDemuxTask* pTask);
RMbool DCCDemuxTaskIsPlaying(struct DCCDemuxTask* pTask);
RMstatus DCCStopSPUSource(void* pSource);
RMstatus DCCPlaySPUSource(void* pSource);
RMstatus DCCStopMultipleAudioSource(void* pSource);
RMstatus DCCPlayMultipleAudioSource(void* pSource);
// The module id of the audio decoder of an instance of the multiple-audio source.
RMstatus DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(void* pSource, RMuint32 instance, RMuint32* pModuleId);
RMstatus DCCSetTSOutPcrPid(void* pTSOut, RMuint16 pid);
RMstatus DCCCloseTSOut(void* pTSOut);

// ---- Playback library steps ---------------------------------------------------------
RMstatus rmlibplay_statistics_reset(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_textsubtitles_flush(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_dvbsubs_flush(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_stop_video_source(struct RMLibPlayHandle* pHandle, RMuint32 stopMode);
RMstatus rmlibplay_play_video_source(struct RMLibPlayHandle* pHandle, RMuint32 playMode);
RMstatus rmlibplay_reset_accurate_seek(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_update_playback_timer(struct RMLibPlayHandle* pHandle, RMint64 ms);
RMstatus rmlibplay_init_playback_timer(struct RMLibPlayHandle* pHandle, RMuint32 reset);
RMstatus rmlibplay_resume_disk_if_sleeping(struct RMLibPlayHandle* pHandle);
RMbool rmlibplay_is_disk_sleeping(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_disk_control_setup(struct RMLibPlayHandle* pHandle);

struct RMLibPlaySeek {
    RMuint32 type;  // 0 bytes
    RMuint64 position;
};
RMstatus rmlibplay_demux_common_seek_in_file(struct RMLibPlayHandle* pHandle, struct RMLibPlaySeek* pSeek,
                                             RMbool accurate);
RMstatus rmlibplay_demux_common_close_teletext_decoder(struct RMLibPlayHandle* pHandle);

// ---- PES entries (program streams) ------------------------------------------------
struct DCCDemuxTaskPesEntryProfile {
    RMuint8 stream_id;
    RMuint8 substream_id;
    RMuint32 input_type;
    RMuint32 flags;
    RMbool enable;
};
struct DCCDemuxTaskPesEntry;
RMstatus DCCOpenPesEntry(struct DCCDemuxTask* pTask, const struct DCCDemuxTaskPesEntryProfile* pProfile,
                         struct DCCDemuxTaskPesEntry** ppEntry);
RMstatus DCCClosePesEntry(struct DCCDemuxTaskPesEntry* pEntry);
RMstatus DCCConnectOutputToPESEntry(struct DCCDemuxOutput* pOutput, struct DCCDemuxTaskPesEntry* pEntry);

// ---- Stream switches ----------------------------------------------------------------
// The codec profile of a program-stream elementary stream from its stream
// id and sub-stream id (or from the framework's stream information).
RMstatus rmlibplay_demux_common_get_profile_from_stream_id(struct RMLibPlayHandle* pHandle, RMuint8 streamId,
                                                           RMuint8 substreamId, RMbool fromStreamInfo,
                                                           struct RMLibPlayStreamProfile* pProfile,
                                                           const RMascii** pCodecName);
RMstatus rmlibplay_demux_common_seek_in_file_to_last_decoded_unit(struct RMLibPlayHandle* pHandle, RMuint32 which,
                                                                  RMbool accurate);
// Selects text subtitle track index (-1: none).
RMstatus rmlibplay_textsubtitles_select_index(struct RMLibPlayHandle* pHandle, RMint32 index);
// RM_OK and the subtitle type of a stream the framework knows (100000 and
// up: text subtitles); RM_ERROR when it knows none.
RMstatus rmlibplay_subtitles_get_info(struct RMLibPlayHandle* pHandle, RMint32 stream, RMuint32* pType);
