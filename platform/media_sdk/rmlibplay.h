// The playback library's plug-in side: the handle a plug-in main receives,
// its table of basic actions, and the helpers that fetch a command from the
// framework's queue and carry it out through those actions.
#pragma once

#include "platform/media_sdk/rmfp.h"
#include "platform/media_sdk/rua.h"

struct RMSTC;
struct DCCMultipleAudioSource;
struct RMLibPlayAudioProfile;
struct RMLiteIndex;
struct RMMpegSystemIndex;

// Commands of the library itself, processed like playback commands.
typedef enum {
    RMLibPlay_command_type_Init = 10055,          // bufferize, then the speed when it is not 1/1
    RMLibPlay_command_type_EndBuffering = 10056,  // play every device
    RMLibPlay_command_type_Init_With_No_Actions = 10057,
} RMLibPlay_command_type;

// Buffering types of the bufferize action.
enum {
    RMLibPlay_basic_action_parameter_buffering_type_play = 12,
    RMLibPlay_basic_action_parameter_buffering_type_new_pict = 13,
};

// Device mask of the basic actions.
enum {
    RMLibPlay_device_stc = 0x01,
    RMLibPlay_device_video = 0x02,
    RMLibPlay_device_audio = 0x04,
    RMLibPlay_device_demux = 0x08,
    RMLibPlay_device_spu = 0x10,
    RMLibPlay_device_all = 0x1F,
};

struct RMLibPlayBasicActionCallbacks {
    RMstatus (*bufferize)(struct RMLibPlayHandle* pHandle, RMuint32 type);
    RMstatus (*play)(struct RMLibPlayHandle* pHandle, RMuint32 mask, RMuint32 type);
    RMstatus (*pause)(struct RMLibPlayHandle* pHandle, RMuint32 mask);
    RMstatus (*stop)(struct RMLibPlayHandle* pHandle, RMuint32 mask, RMuint32 type);
    RMstatus (*seek)(struct RMLibPlayHandle* pHandle, RMuint32 type, RMuint32 to, RMuint32 accurate);
    RMstatus (*set_stc_speed)(struct RMLibPlayHandle* pHandle, RMint32 N, RMuint32 M);
    RMstatus (*resync_stc_to_last_decoded_access_unit)(struct RMLibPlayHandle* pHandle);
    RMstatus (*quit)(struct RMLibPlayHandle* pHandle);
    RMstatus (*next_pict)(struct RMLibPlayHandle* pHandle);
    RMstatus (*demux_iframe)(struct RMLibPlayHandle* pHandle, RMint32 N, RMuint32 M);
    RMstatus (*demux_normal)(struct RMLibPlayHandle* pHandle);
    RMstatus (*switch_video)(struct RMLibPlayHandle* pHandle, RMint32 id);
    RMstatus (*switch_audio)(struct RMLibPlayHandle* pHandle, RMint32 id);
    RMstatus (*switch_spu)(struct RMLibPlayHandle* pHandle, RMint32 id);
    RMstatus (*switch_program)(struct RMLibPlayHandle* pHandle, RMint32 id);
    RMstatus (*switch_multicast)(struct RMLibPlayHandle* pHandle);
    RMstatus (*fast_audio_recovery)(struct RMLibPlayHandle* pHandle);
    RMstatus (*debug)(struct RMLibPlayHandle* pHandle, RMint32 param1, RMint32 param2);
    RMstatus (*print_information)(struct RMLibPlayHandle* pHandle, RMint32 param1, RMint32 param2);
    RMstatus (*print_teletext)(struct RMLibPlayHandle* pHandle, RMint32 magazine, RMint32 page);
    RMstatus (*apply_delay_to_outputs)(struct RMLibPlayHandle* pHandle, RMint32 videoMs, RMint32 audioMs);
    RMstatus (*change_subs_parameters)(struct RMLibPlayHandle* pHandle, struct RMFPSubsParams* pParams);
    RMstatus (*change_audio_pitch)(struct RMLibPlayHandle* pHandle, RMint32 pitch);
    RMstatus (*switch_variant)(struct RMLibPlayHandle* pHandle, RMint32 id);
    RMstatus (*add_external_subtitles)(struct RMLibPlayHandle* pHandle, RMfile file, RMuint32 type,
                                       const RMascii* name);
    RMstatus (*notify)(struct RMLibPlayHandle* pHandle, RMuint32 flags);
};

// The handle's profile: the framework's resource callbacks and the program's
// callbacks passed on from the framework profile.
struct RMLibPlayProfile {
    RMuint32 magic;  // "01pl"
    RMstatus (*rmlibplay_get_stc)(void* pContext, struct RMSTC** ppStc, RMuint32 resolution);
    RMstatus (*rmlibplay_release_stc)(void* pContext, struct RMSTC* pStc);
    RMstatus (*rmlibplay_get_dmapool)(void* pContext, struct RUABufferPool** ppPool,
                                      struct RMFPDMAPoolProfile* pProfile);
    RMstatus (*rmlibplay_release_dmapool)(void* pContext, struct RUABufferPool* pPool);
    RMstatus (*get_command)(void* pContext, struct RMFPPlaybackCommand* pCommand, RMuint32 timeoutUs);
    RMstatus (*notify_available_commands)(void* pContext, RMuint32 mask);
    RMstatus (*notify_playback_status)(void* pContext, struct RMFPPlaybackStatus* pStatus);
    RMstatus (*notify_progress_callback)(void* pContext, struct RMFPProgress* pProgress, RMbool* pAbort);
    RMstatus (*notify_stream_metadata)(void* pContext, struct RMFPStreamMetadata* pStreamMetadata);
    RMstatus (*notify_current_streams_properties)(void* pContext, struct RMFPStreamProperties* pStreamProperties);
    RMstatus (*notify_pat)(void* pContext, struct RMFPPAT* pPAT);
    RMstatus (*notify_pmt)(void* pContext, struct RMFPPMT* pPMT);
    RMstatus (*notify_playback_start)(void* pContext);
    RMstatus (*notify_playback_eos)(void* pContext);
    RMstatus (*notify_command_status)(void* pContext, struct RMFPCommandStatus* pStatus);
    // Demultiplexing plug-ins.
    RMstatus (*notify_pid_creation)(void* pContext, struct RMFPPID* pPid);
    RMstatus (*rmlibplay_teletext_decode)(void* pContext, struct RMLibPlaySource* pSource, RMuint8* pData);
    RMstatus (*rmlibplay_teletext_flush)(void* pContext, struct RMLibPlaySource* pSource);
    // Shows a teletext page on the OSD at the STC time (90 kHz).
    RMstatus (*rmlibplay_teletext_refresh)(void* pContext, struct RMLibPlaySource* pSource, RMint32 magazine,
                                           RMint32 page, RMint64 stc);
    RMstatus (*rmlibplay_send_bdspu_decoder)(void* pContext, RMuint8* pData);
    // Audio plug-ins: the multiple-audio decoder on the playback's STC.
    RMstatus (*rmlibplay_get_audio_decoder)(void* pContext, struct DCCMultipleAudioSource** ppSource,
                                            struct RMLibPlayAudioProfile* pProfile);
    RMstatus (*rmlibplay_release_audio_decoder)(void* pContext, struct DCCMultipleAudioSource* pSource);
    // Video and subpicture decoders, demultiplexer, closed-caption FIFO and
    // teletext the framework hands to demultiplexing plug-ins, and their
    // release (their audio decoder is the multiple-audio one above).
    RMstatus (*rmlibplay_get_video_decoder)(void* pContext, struct RMLibPlaySource** ppSource);
    RMstatus (*rmlibplay_get_spu_decoder)(void* pContext, struct RMLibPlaySource** ppSource);
    RMstatus (*rmlibplay_get_demux_task)(void* pContext, struct RMLibPlaySource** ppSource);
    RMstatus (*rmlibplay_get_demux_output)(void* pContext, struct RMLibPlaySource** ppSource);
    RMstatus (*rmlibplay_get_ccfifo)(void* pContext, struct RMLibPlaySource** ppSource);
    RMstatus (*rmlibplay_get_teletext)(void* pContext, struct RMLibPlaySource** ppSource);
    RMstatus (*rmlibplay_release_video_decoder)(void* pContext, struct RMLibPlaySource* pSource);
    RMstatus (*rmlibplay_release_spu_decoder)(void* pContext, struct RMLibPlaySource* pSource);
    RMstatus (*rmlibplay_release_demux_task)(void* pContext, struct RMLibPlaySource* pSource);
    RMstatus (*rmlibplay_release_demux_output)(void* pContext, struct RMLibPlaySource* pSource);
    RMstatus (*rmlibplay_release_ccfifo)(void* pContext, struct RMLibPlaySource* pSource);
    RMstatus (*rmlibplay_release_teletext)(void* pContext, struct RMLibPlaySource* pSource);
    RMstatus (*rmlibplay_clear_ccfifo)(void* pContext, struct RMLibPlaySource* pCCFIFO);
    RMstatus (*rmlibplay_flush_bdspu_decoder)(void* pContext);
    // Asked before each buffer goes to the demultiplexer; anything but RM_OK
    // holds the buffer back.
    RMstatus (*notify_send_data)(void* pContext, struct RMLibPlaySendDataInfo* pInfo);
};

// The framework's stream information: the video, audio and data streams it knows.
struct RMLibPlayStreamEntry {
    RMuint32 PID;
    RMint32 StreamID;
    RMuint32 SubID;
    RMuint32 Codec;
    RMuint32 SubCodec;
    RMuint32 TSPriority;
    RMuint32 SampleRate;
    RMuint32 Channels;
    RMuint32 BitsPerSample;
};
struct RMLibPlayStreamInfo {
    RMuint32 VideoStreamCount;
    struct RMLibPlayStreamEntry* pVideo;
    RMuint32 AudioStreamCount;
    struct RMLibPlayStreamEntry* pAudio;
    RMuint32 DataStreamCount;
    struct RMLibPlayStreamEntry* pData;
};

struct RMLibPlaySendDataInfo {
    RMuint32 Version;
    RMuint64 byte_counter;  // bytes sent before this buffer
    RMuint32 send_size;
};

// A decoder or demultiplexer the library opened for the plug-in, and the
// events it sets (a video decoder: entry 2, a new picture).
struct RMLibPlaySource {
    void* source;
    struct RUAEvent event[3];
};

struct RMFPPID {
    RMuint32 Version;
    void* pDCCPidEntry;
};

struct RMLibPlayHandlerProfile {
    RMuint32 Signature;
};

struct RMLibPlayHandle {
    struct RUA* pRUA;
    struct DCC* pDCC;
    void* callback_context;
    RMuint32 application_type;
    struct RMLibPlayProfile profile;
    struct RMFPPlaybackOptions playback_options;
    struct RMFPVideoOptions video_options;
    struct RMFPAudioOptions audio_options;
    struct RMFPDemuxOptions demux_options;
    RMfile file;

    // The plug-in's registrations.
    struct RMLibPlayBasicActionCallbacks* pBasicActions;
    void* pMainContext;

    struct RMFPCommandStatus command_status;
    RMuint32 command_mask;
    RMint32 current_audio_stream_id;
    struct {
        RMuint64 data_read;
    } statistics;

    // Demultiplexing plug-ins: the library's sources and the streams chosen.
    struct RMLibPlaySource* pDemuxSource;
    struct RMLibPlaySource* pVideoSource;
    struct RMLibPlaySource* pMultipleAudioSource;
    struct RMLibPlaySource* pSPUSource;
    struct RMLibPlaySource* pTTXSource;
    struct {
        RMint32 video;
        RMint32 audio;
        RMint32 subtitles;
    } current_stream_id;

    // The framework's side of the playback.
    void* pFramework;

    // Demultiplexing plug-ins: STC, DMA pool, closed-caption FIFO, stream
    // information and the flags the library reads.
    struct RMLibPlaySource* pSTCSource;
    struct RUABufferPool* pDMA;
    struct RMLibPlaySource* pCCFIFOSource;
    struct RMLibPlayStreamInfo* pStreamInfo;
    RMbool notify_streams_properties;
    RMbool pause_after_buffering;
    // Demultiplexing plug-ins: resources and run state the library shares
    // with the plug-in.
    RMuint32 deferredCommandsMask;
    RMuint32 waitForFIFOReadyMask;  // bit 8: the pool or the demultiplexer answered pending
    RMuint32 waitForEOSMask;
    struct RMFPPlaybackStatus PlaybackStatus;
    RMuint32 accurate_seek_state;  // RMLibPlayAccurateSeek_state
    RMuint64 bufferize_time_ref_ms;
    RMuint64 bufferize_byte_counter;
    struct {
        RMuint32 page;
        RMuint32 magazine;
    } current_txt_page;
    RMuint64 playback_timer_ms;            // set by rmlibplay_set_playback_timer
    struct RMLiteIndex* pLiteIndexHandle;  // trick play over an index (file input)
    // File input: the played file's MPEG system index the framework opened
    // from the index file of the options (the plug-in takes it over).
    struct RMMpegSystemIndex* pIndexHandle;
    // Disk control: the disk the file comes from is asleep.
    RMbool disk_sleeping;
    // The library's: I-frame play is on, a Play leaves it through demux_normal.
    RMbool iframe_play;
};

typedef enum {
    RMLibPlayAccurateSeek_state_disable = 15,
    RMLibPlayAccurateSeek_state_prepare_buffering = 16,
    RMLibPlayAccurateSeek_state_buffering = 17,
    RMLibPlayAccurateSeek_state_wait_for_new_picture = 18,
    RMLibPlayAccurateSeek_state_wait_for_play = 19,
} RMLibPlayAccurateSeek_state;

// Fills the common slots of the action table (those a plug-in may keep).
RMstatus rmlibplay_process_command_fill_common(struct RMLibPlayHandle* pHandle);
// The next queued command, waiting up to timeoutUs: RM_OK and the command,
// or RM_PENDING when there is none.
RMstatus rmlibplay_get_command(struct RMLibPlayHandle* pHandle, struct RMFPPlaybackCommand* pCommand,
                               RMuint32 timeoutUs);
// Carries the command out through the action table: the action's status,
// RM_NOT_IMPLEMENTED for an empty slot, RM_INVALID_COMMAND for an unknown
// command. A command taken from the queue is completed with that status.
RMstatus rmlibplay_process_command(struct RMLibPlayHandle* pHandle, struct RMFPPlaybackCommand* pCommand);
// Waits up to timeoutUs for a queued command or a set event: RM_OK when
// either is there, RM_PENDING otherwise.
RMstatus rmlibplay_check_for_events(struct RMLibPlayHandle* pHandle, RMuint32 timeoutUs, RMuint32* pIndex);
RMstatus rmlibplay_insert_internal_events(struct RMLibPlayHandle* pHandle, const struct RUAEvent* pEvents,
                                          RMuint32 count);
RMstatus rmlibplay_clear_all_internal_events(struct RMLibPlayHandle* pHandle);

// STC of the playback (which: 0 the STC, 2 the audio side; both share the clock).
RMstatus rmlibplay_stc_set_time_resolution(struct RMLibPlayHandle* pHandle, RMuint32 which, RMuint32 resolution);
RMstatus rmlibplay_stc_set_time(struct RMLibPlayHandle* pHandle, RMint64 time, RMuint32 resolution);
RMstatus rmlibplay_stc_get_time(struct RMLibPlayHandle* pHandle, RMint64* pTime, RMuint32 resolution);
RMstatus rmlibplay_stc_play(struct RMLibPlayHandle* pHandle);
RMbool rmlibplay_stc_is_playing(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_stc_pause(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_stc_stop(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_stc_set_speed(struct RMLibPlayHandle* pHandle, RMint32 N, RMuint32 M);
