// RMFP: the playback framework. A handle carries a profile of callbacks; the
// framework's loop (RMFPMain) runs the plug-in of the stream's application
// type, which takes commands from the handle's command queue.
#pragma once

#include "platform/media_sdk/rm_core.h"
#include "platform/media_sdk/rm_types.h"

struct RUA;
struct DCC;
struct RUABufferPool;
struct RMLibPlayHandle;
struct RMFPHandle;

// ---- Commands ----------------------------------------------------------------------
typedef enum {
    RMFP_Playback_command_Play = 55,
    RMFP_Playback_command_Pause = 56,
    RMFP_Playback_command_Resume = 57,
    RMFP_Playback_command_Stop = 58,
    RMFP_Playback_command_Seek = 59,
    RMFP_Playback_command_NextPicture = 60,
    RMFP_Playback_command_IForward = 61,
    RMFP_Playback_command_IBackward = 62,
    RMFP_Playback_command_SilentForward = 63,
    RMFP_Playback_command_SilentBackward = 64,
    RMFP_Playback_command_Quit = 65,
    RMFP_Playback_command_SwitchVideo = 66,
    RMFP_Playback_command_SwitchAudio = 67,
    RMFP_Playback_command_SwitchSPU = 68,
    RMFP_Playback_command_SwitchProgram = 69,
    RMFP_Playback_command_SwitchMulticast = 70,
    RMFP_Playback_command_Debug = 71,
    RMFP_Playback_command_Print_Information = 72,
    RMFP_Playback_command_Print_Teletext = 73,
    RMFP_Playback_command_ApplyDelayToOutputs = 74,
    RMFP_Playback_command_ReconfigureOutports = 75,
    RMFP_Playback_command_SubsParams = 76,
    RMFP_Playback_command_SwitchVariant = 77,
    RMFP_Playback_command_AddExternalSubtitles = 78,
    RMFP_Playback_command_Play_Iframe = 79,
} RMFP_Playback_command;

typedef enum {
    RMFP_seek_to_time = 70,
    RMFP_seek_to_percentage = 71,
    RMFP_seek_forward = 72,
} RMFP_seek_type;

typedef enum {
    RMFP_seek_stop_new_frame = 1,
    RMFP_seek_stop_last_frame = 2,
} RMFP_seek_stop_type;

typedef enum {
    RMFP_stop_type_blackframe = 1,
    RMFP_stop_type_lastframe = 2,
} RMFP_stop_type;

typedef enum {
    RMFP_pause_default = 0,
} RMFP_pause_type;

typedef enum {
    RMFP_external_subs_srt = 1,
    RMFP_external_subs_ssa = 2,
    RMFP_external_subs_ass = 3,
    RMFP_external_subs_sub = 4,
    RMFP_external_subs_smi = 5,
} RMFP_external_subs_type;

struct RMFPSpeed {
    RMint32 N;
    RMuint32 M;
};

struct RMFPSubsParams {
    RMint32 delay_ms;
    RMint32 font_size;
    RMint32 y_position;
    RMbool utf8;
    RMbool reset_defaults;
    RMuint32 color;
};

struct RMFPPlaybackCommand {
    RMuint32 command;  // RMFP_Playback_command, or an RMLibPlay_command_type
    struct RMFPSpeed speed;
    struct {
        RMuint32 type;  // RMFP_seek_type
        RMuint32 stop_type;
        RMuint32 target;  // milliseconds or percent
        RMuint32 command_after;
        RMuint32 accuracy;
        RMuint32 buffering_limit;
    } seek;
    RMuint32 stop_type;
    RMuint32 pause_type;
    RMint32 stream_id;  // stream switches and variants
    struct {
        RMint32 video_ms;
        RMint32 audio_ms;
    } delay;
    struct {
        RMint32 magazine;
        RMint32 page;
    } teletext;
    struct {
        RMint32 param1;
        RMint32 param2;
    } debug;
    struct RMFPSubsParams subs;
    struct {
        RMfile file;
        RMuint32 type;  // RMFP_external_subs_type
        RMuint32 frame_rate_num;
        RMuint32 frame_rate_den;
        RMascii name[64];
    } external_subs;
};

struct RMFPCommandStatus {
    struct RMFPPlaybackCommand lastCommand;
    RMstatus lastCommandStatus;
};

// ---- Playback status and progress ----------------------------------------------------
typedef enum {
    RMFP_Playback_state_Playing = 56,
    RMFP_Playback_state_Paused = 57,
    RMFP_Playback_state_Stopped = 58,
    RMFP_Playback_state_NextPic = 59,
    RMFP_Playback_state_IForward = 60,
    RMFP_Playback_state_IBackward = 61,
    RMFP_Playback_state_SlowForward = 62,
    RMFP_Playback_state_SlowBackward = 63,
    RMFP_Playback_state_SilentForward = 64,
    RMFP_Playback_state_SilentBackward = 65,
    RMFP_Playback_state_Buffering = 66,
    RMFP_Playback_state_Quitting = 67,
    RMFP_Playback_state_PlayingIFrame = 68,
} RMFP_Playback_state;

struct RMFPPlaybackStatus {
    RMuint32 state;  // RMFP_Playback_state
    RMint32 N;
    RMuint32 M;
};

typedef enum {
    RMFP_progress_type_buffering = 0,
    RMFP_progress_type_detection = 1,
    RMFP_progress_type_index_creation = 2,
    RMFP_progress_type_wait_for_picture = 3,
    RMFP_progress_type_file_reading = 4,
    RMFP_progress_type_attachment_extraction = 5,
    RMFP_progress_type_scanning_subs = 6,
} RMFP_progress_type;

typedef enum {
    RMFP_progress_info_type_percentage = 0,
    RMFP_progress_info_type_size = 1,
} RMFP_progress_info_type;

struct RMFPProgress {
    RMuint32 Version;
    RMuint32 type;       // RMFP_progress_type
    RMuint32 info_type;  // RMFP_progress_info_type
    RMint64 value;       // percent (-1 unknown) or bytes
};

struct RMFPPlaybackTime {
    RMuint64 duration_ms;  // 0 when unknown
    RMuint64 elapsed_ms;
};

// ---- DMA pools -----------------------------------------------------------------------
struct RMFPDMAPoolProfile {
    RMuint32 Version;
    RMuint32 ModuleID;
    RMuint32 Direction;
    RMuint32 BufferCount;
    RMuint32 BufferSize_log2;
};

// ---- Stream tables, metadata and properties ---------------------------------------------
struct RMFPPATEntry {
    RMuint16 program_number;
    RMuint16 pmt_pid;
};
struct RMFPPAT {
    RMuint32 program_count;
    struct RMFPPATEntry* pContent;
};
enum { RMFP_MAX_PAT_PROGRAMS = 32, RMFP_MAX_PMT_STREAMS = 32 };

struct RMFPPMTEntry {
    RMuint8 stream_type;
    RMuint16 pid;
};
struct RMFPPMT {
    RMuint16 program_number;
    RMuint16 pcr_pid;
    RMuint32 stream_count;
    struct RMFPPMTEntry* pContent;
};

enum { RMFP_MAX_STREAMS = 16, RMFP_MAX_SPU_STREAMS = 24 };
// Embedded subtitle kinds of a subtitle entry's Type.
enum {
    RMFPSubs_Embedded_dvb = 115,
    RMFPSubs_Embedded_dvd = 116,
};
struct RMFPStreamInfo {
    RMint32 id;
    RMascii language[8];
    RMascii codec[16];
    RMbool Supported;
    const RMascii* pDescription;  // owned by the plug-in, valid while it runs
    RMuint32 Type;                // subtitles: RMFPSubs_Embedded_*
};
enum { RMFPStreamMetadataType_None = 32 };
struct RMFPStreamMetadata {
    RMuint32 VideoStreamCount;
    struct RMFPStreamInfo Video[RMFP_MAX_STREAMS];
    RMuint32 AudioStreamCount;
    struct RMFPStreamInfo Audio[RMFP_MAX_STREAMS];
    RMuint32 SubtitlesStreamCount;
    struct RMFPStreamInfo Subtitles[RMFP_MAX_SPU_STREAMS];
    RMuint32 VariantCount;  // HLS variants
    RMuint32 ChapterCount;
    RMuint32 AttachmentCount;
    RMuint64 Duration;      // ms, 0 unknown
    RMuint32 MetadataType;  // RMFPStreamMetadataType_*: the type-specific data that follows
};

enum {
    RMFP_stream_properties_video = 0x1,
    RMFP_stream_properties_audio = 0x2,
    RMFP_stream_properties_subtitles = 0x4,
    RMFP_stream_properties_picture = 0x8,
};
struct RMFPStreamProperties {
    RMuint32 valid_properties_mask;
    struct {
        RMint32 id;
        RMuint32 codec;
        RMuint32 width;
        RMuint32 height;
        RMuint32 scaled_width;
        RMuint32 scaled_height;
        RMbool interlaced;
    } video;
    struct {
        RMint32 id;
        RMascii codec[16];
        RMuint32 sample_rate;
        RMuint32 channels;
        RMuint32 bass_mode;
        RMuint32 speaker_config;
        RMbool lfe;
        RMuint32 dual_mode;
        RMuint32 channel_assign;
    } audio;
    struct {
        RMint32 id;
    } subtitles;
    struct {
        RMuint32 width;
        RMuint32 height;
    } picture;
};

// ---- Options ---------------------------------------------------------------------------
typedef enum {
    RMFPRoute_Main = 125,
    RMFPRoute_Secondary = 126,
    RMFPRoute_ColorBars = 127,
} RMFPRouteType;

typedef enum {
    RMFPCloseCaptionMode_Disabled = 0,
    RMFPCloseCaptionMode_SendToTV = 1,
    RMFPCloseCaptionMode_Display = 2,
} RMFPCloseCaptionMode;

enum {
    RMFP_system_type_mpeg2_transport = 4755,
    AudioDecoder_Codec_PCM = 5,
};

enum { RMFP_MAX_MULTICAST = 4, RMFP_MULTICAST_ADDR_SIZE = 16 };

struct RMFPPlaybackOptions {
    RMbool linear_mode;
    RMbool dmapool_in_rua_mem;
    RMbool rmfp_in_a_thread;
    RMbool WaitExit;
    RMbool detect_only;
    RMbool enable_disk_control;
    RMbool fast_audio_recovery;
    RMbool accurate_seek;
    RMuint8 DRAMIndex;
    RMuint32 dmapool_count;
    RMuint32 dmapool_log2size;
    RMint32 stc_offset_ms;
    RMbool stc_compensation;
    RMint32 vcxo_index;
    RMbool reset_vcxo;
    RMint32 speed_N;
    RMuint32 speed_M;
    RMuint64 duration;
    RMuint32 close_caption_mode;  // RMFPCloseCaptionMode
    // What the demultiplexing plug-ins send to decoders or save.
    RMbool enable_spu;
    RMbool send_video;
    RMbool send_audio;
    RMbool send_spu;
    RMbool send_video_pts;
    RMbool send_audio_pts;
    RMbool send_spu_pts;
    RMfile save_video_file_handle;
    RMfile save_audio_file_handle;
    RMfile save_spu_file_handle;
    RMbool liteindex_enable;
    struct {
        RMuint32 count;
    } text_subs;                     // external text subtitles
    RMuint32 liteindex_trickfactor;  // I-frame play: the PCR discontinuity scale
    RMuint32 disk_ctrl_low_level;    // disk control: bytes in the DMA pool under which the disk resumes
};

struct RMFPVideoOptions {
    RMuint32 VideoScalerID;
    RMuint32 DecoderIndex;
    RMuint32 cs_algo;  // 0 SD601/HD709, 1 601, 2 709
    RMbool force_input_color_space;
    RMuint32 input_color_space;
    RMuint32 vcodec;  // codec of a forced video PID
    RMuint32 fifo_size;
    RMuint32 xfer_count;
};

struct RMFPAudioOptions {
    RMuint32 Codec;
    RMuint32 SubCodec;
    RMuint32 ChannelAssign;
    RMuint32 bit_per_sample;
    RMuint32 PCMSamplingFrequency;
    RMbool MsbFirst;
    RMbool SignedPCM;
    RMbool sync_stc;
    RMuint32 EngineIndex;
    RMuint32 fifo_size;
    RMuint32 xfer_count;
};

struct RMFPPictureOptions {
    RMuint8 alpha;
    RMbool force_rgb;
};

struct RMFPDemuxOptions {
    RMuint32 system_type;
    RMuint32 multicast_count;
    RMascii multicast_address[RMFP_MAX_MULTICAST][RMFP_MULTICAST_ADDR_SIZE];
    RMuint16 multicast_port[RMFP_MAX_MULTICAST];
    // Transport-stream demultiplexing.
    RMuint32 video_pid;
    RMuint32 audio_pid;
    RMuint32 spu_pid;
    RMuint32 pcr_pid;
    RMuint32 TeletextMode;  // RMFPTeletextMode
    RMuint32 ts_skip;
    RMuint32 audio_ts_priority;
    RMuint32 pes_pid_entry_input_type;
    RMbool tsdump_is_192;
    RMfile tsdump_file_handle;
    RMfile second_file_handle;
    RMfile save_input_file_handle;
    RMfile save_custom_pid_file_handle;
    RMbool load_previous_index_entries;
    // File input: an MPEG system index is built for second_file_handle,
    // kept in this index file (null: in memory only).
    const RMascii* index2create_file_name;
    RMuint32 tsout;  // 0: none
    RMuint32 tsout_ats_mode;
    RMuint32 tsout_clock_source;
    RMuint32 tsout_internal_clock_divider;
    // Program choice, input and demultiplexer set-up.
    RMuint32 ttx_pid;
    RMuint32 custom_pid;
    RMuint32 pmt_index;
    RMuint32 pmt_pid;
    RMuint32 default_pmt_pid;
    RMbool ignore_pat;
    RMuint64 start_offset;
    RMuint32 section_filter_based_on_new_version;  // 0x1 PAT, 0x2 PMT
    RMfile save_pat_file_handle;
    RMfile save_pmt_file_handle;
    RMbool spi;
    RMbool serial_spi;
    RMuint32 input_protocol;
    RMuint32 idle_port;
    RMuint32 flags;
    RMuint32 sync_lock;
    RMint32 pcr_disc;                    // ms, -1 default
    RMint32 wait_for_pcr_time_ms;        // -1 default
    RMint32 pts_taken_as_pcr_offset_ms;  // -1 default
    RMuint32 fifo_size;
    RMuint32 xfer_count;
    // Program streams: sub-stream numbers and MPEG multichannel audio.
    RMuint32 audio_subid;
    RMuint32 spu_subid;
    RMbool mpeg_multichannel;
    // File input: the index file of the played file (an MPEG system index
    // file); the framework opens it, and with liteindex_enable its lite index.
    const RMascii* index_file_name;
};

struct RMFPOptions {
    struct RMFPPlaybackOptions playback;
    struct RMFPVideoOptions video;
    struct RMFPAudioOptions audio;
    struct RMFPPictureOptions picture;
    struct RMFPDemuxOptions demux;
};

// ---- Stream type -------------------------------------------------------------------------
typedef enum {
    RMFP_application_type_none = 0,
    RMFP_application_type_TARVO_VIDEO = 96,
    RMFP_application_type_TARVO_AUDIO = 97,
} RMFP_application_type;

struct RMFPStreamType {
    RMuint32 application_type;  // RMFP_application_type
};

// ---- Profile -------------------------------------------------------------------------------
typedef RMstatus (*RMFPPluginMain)(struct RMLibPlayHandle* pHandle);

struct RMFPProfile {
    RMuint32 Version;
    RMuint32 magic;  // "01pf"
    struct RUA* pRUA;
    struct DCC* pDCC;
    void* callback_context;
    RMuint32 options;
    void* pFontRenderHandle;

    RMstatus (*get_command)(void* pContext, struct RMFPPlaybackCommand* pCommand, RMuint32 timeoutUs);
    RMstatus (*notify_command_status)(void* pContext, struct RMFPCommandStatus* pStatus);
    RMstatus (*check_license)(void* pContext);
    RMstatus (*open_dmapool)(void* pContext, struct RMFPDMAPoolProfile* pProfile, struct RUABufferPool** ppDMAPool);
    RMstatus (*close_dmapool)(void* pContext, struct RUABufferPool* pDMAPool);
    RMstatus (*notify_available_commands)(void* pContext, RMuint32 mask);
    RMstatus (*notify_playback_status)(void* pContext, struct RMFPPlaybackStatus* pStatus);
    RMstatus (*notify_playback_start)(void* pContext);
    RMstatus (*notify_progress)(void* pContext, struct RMFPProgress* pProgress, RMbool* pAbort);
    RMstatus (*open_bdspu_decoder)(void* pContext, void* pDecoder);
    RMstatus (*close_bdspu_decoder)(void* pContext, void* pDecoder);
    RMstatus (*send_bdspu_decoder)(void* pContext, void* pDecoder, RMuint8* pData, RMuint32 size);
    RMstatus (*flush_bdspu_decoder)(void* pContext, void* pDecoder);
    RMstatus (*notify_pat)(void* pContext, struct RMFPPAT* pPAT);
    RMstatus (*notify_pmt)(void* pContext, struct RMFPPMT* pPMT);
    RMstatus (*notify_stream_metadata)(void* pContext, struct RMFPStreamMetadata* pStreamMetadata);
    RMstatus (*notify_current_streams_properties)(void* pContext, struct RMFPStreamProperties* pStreamProperties);
    RMstatus (*notify_playback_eos)(void* pContext);
    RMstatus (*create_pid)(void* pContext, RMuint32 pid);
    RMstatus (*send_data)(void* pContext, RMuint8* pData, RMuint32 size);

    // Plug-in main of the application types 96 and 97.
    RMFPPluginMain tarvo_callback;
};

// ---- Calls -----------------------------------------------------------------------------------
// Defaults of every option.
RMstatus RMFPInitOptions(struct RMFPOptions* pOptions);
// Checks the magic ("01pf") and fills the version.
RMstatus RMFPInitProfile(struct RMFPProfile* pProfile);
RMstatus RMFPOpenHandle(struct RMFPProfile* pProfile, struct RMFPHandle** ppHandle);
// Runs one playback to its end on the calling thread: the plug-in main of
// the stream's application type. Returns the plug-in's status.
RMstatus RMFPMain(struct RMFPHandle* pHandle, RMfile file, struct RMFPStreamType* pStreamType,
                  struct RMFPOptions* pOptions);
// Queues a command for the playback.
RMstatus RMFPSendCommand(struct RMFPHandle* pHandle, struct RMFPPlaybackCommand* pCommand);
// Waits up to timeoutMs for the oldest sent command to complete; RM_OK with
// its status, RM_TIMEOUT, or RM_ERROR for a closed handle (completions made
// before the close are still handed out).
RMstatus RMFPWaitForCommandCompletion(struct RMFPHandle* pHandle, struct RMFPCommandStatus* pStatus,
                                      RMuint32 timeoutMs);
RMstatus RMFPGetPlaybackTime(struct RMFPHandle* pHandle, struct RMFPPlaybackTime* pTime);
RMstatus RMFPCloseHandle(struct RMFPHandle* pHandle);
