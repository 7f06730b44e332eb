// Network video plug-in: workspace, PID/PES/section tables, parameter tables,
// the PID and output operations and the demultiplexer data callbacks.
#pragma once

#include "platform/media_sdk/media_sdk.h"
#include "platform/media_sdk/rmlibplay_custom_pid.h"

// The values start at 123, so they can neither index the 12-row PID table directly nor serve as
// bits. get_pid_mask_from_type gives the mask form.
typedef enum {
    RMFP_pid_type_pat = 123,
    RMFP_pid_type_pmt = 124,
    RMFP_pid_type_video = 125,
    RMFP_pid_type_audio = 126,
    RMFP_pid_type_subpictures = 127,
    RMFP_pid_type_pcr = 128,
    RMFP_pid_type_bifs = 129,
    RMFP_pid_type_od = 130,
    RMFP_pid_type_ttx = 131,
    RMFP_pid_type_ts = 132,
    RMFP_pid_type_custom = 133,
    RMFP_pid_type_input_record = 134,
} RMFP_pid_type;

typedef enum {
    RMlibplay_output_type_decoder = 223,
    RMlibplay_output_type_data = 224,
} RMlibplay_output_type;

// The none value is 669 and not 0, so a zeroed record does not read as having no section; it has
// to be set explicitly.
typedef enum {
    RMlibplay_section_type_none = 669,
    RMlibplay_section_type_pat = 670,
    RMlibplay_section_type_pmt = 671,
    RMlibplay_section_type_bifs = 672,
    RMlibplay_section_type_custom = 673,
} RMlibplay_section_type;

typedef enum {
    RMlibplay_pes_type_video = 455,
    RMlibplay_pes_type_audio = 456,
    RMlibplay_pes_type_subpictures = 457,
} RMlibplay_pes_type;

enum {
    // The second kind has 192-byte packets: the usual 188 bytes with 4 extra bytes in front.
    RM_SYSTEM_MPEG2_TRANSPORT = 4755,
    RM_SYSTEM_MPEG2_TRANSPORT_192 = 4777,
};
enum { RMFPTeletextMode_Disabled = 42 };

// These limits size arrays inside tarvovideo_context, so raising one enlarges the context and the
// handles stay in fixed places.
#define TARVO_MAX_PIDS 128
#define TARVO_MAX_PID_OUTPUTS 15
#define TARVO_MAX_PES 3
#define TARVO_MAX_PES_OUTPUTS 6
#define TARVO_MAX_SECTIONS 4
#define TARVO_MAX_CUSTOM 32
#define TARVO_OUTPUTS_PER_PID 32

// Nothing in the union tells which member is valid. The type field beside it in the PID or PES
// profile decides, so both must be set together.
union RMlibplay_codec_profile {
    struct RMLibPlayAudioProfile audio;
    struct RMLibPlayVideoProfile video;
    struct RMLibPlaySPUProfile spu;
};

struct RMlibplay_pid_profile {
    RMuint32 type;  // RMFP_pid_type
    // Transport stream PIDs have 13 bits, so values run from 0 to 8191 and the upper three bits
    // stay clear.
    RMuint16 pid;
    union RMlibplay_codec_profile profile;
};

// One output of a PID. The profile is held by value, so later changes to the PID's own profile do
// not reach it unless copied.
struct RMlibplay_pid_output_handle {
    struct {
        struct RMlibplay_pid_profile pid_profile;
        RMuint32 type;  // RMlibplay_output_type
    } profile;
    struct DCCDemuxOutput* handle[4];
    struct RMlibplay_section_handle* section_handle_list[32];
    RMuint32 custom_pid_handle;
};

struct RMlibplay_pid_handle {
    RMbool playing;
    RMbool forced_by_command_line;
    struct RMlibplay_pid_profile profile;
    struct DCCDemuxTaskPidEntry* handle;
    // Pointers, whereas the context stores the output objects by value in a pool of
    // TARVO_MAX_PID_OUTPUTS. Clearing a slot breaks the link and leaves the object as it was.
    struct RMlibplay_pid_output_handle* output_handle_list[TARVO_OUTPUTS_PER_PID];
};

struct RMlibplay_section_handle {
    RMuint32 type;  // RMlibplay_section_type
    struct PSFMatchSection_type section;
    struct DCCSectionEntry* handle;
};

// Two flags are kept because taking a slot and creating its PID are separate steps; a slot can be
// in use before anything has been created.
struct RMlibplay_custom_pid_handle {
    RMbool used;
    RMbool created;
    struct RMFPCustomPIDParameters parameters;
};

struct RMlibplay_pes_profile {
    RMuint32 type;  // RMlibplay_pes_type
    // Several streams can share one stream_id, as private stream 1 does in MPEG program streams,
    // and substream_id then tells them apart.
    RMuint8 stream_id;
    RMuint8 substream_id;
    union RMlibplay_codec_profile profile;
};

struct RMlibplay_pes_output_handle {
    struct {
        struct RMlibplay_pes_profile pes_profile;
        RMuint32 type;  // RMlibplay_output_type
    } profile;
    struct DCCDemuxOutput* handle[4];
};

struct RMlibplay_pes_handle {
    RMuint32 type;
    // Untyped, so the user must know the real handle type before casting.
    void* handle;
    RMuint8 stream_id;
    RMuint8 substream_id;
    struct RMlibplay_pes_output_handle* output_handle_list[32];
};

// One row describes how to build the output for one PID type: its buffers, thresholds, section
// kind and receiver. Rows are found by the type value, which is why it is stored in the row.
struct RMlibplay_pid_output_entry_parameters {
    RMuint32 type;          // RMFP_pid_type
    RMuint32 section_type;  // RMlibplay_section_type
    RMuint32 data_type;     // EMhwlibDataType_type
    RMuint32 buffer_count;
    // An exponent, not a size: 14 means 16384 bytes, and with a buffer_count of 4 the output takes
    // 65536 bytes.
    RMuint32 buffer_size_log2;
    RMbool partial_read;
    RMuint32 threshold;
    RMuint32 pts_count;
    RMuint32 inband_count;
    // Must have the common signature of the data callbacks declared at the end of this header.
    DCCDemuxDataCallback callback;
    void* pCallbackContext;
    RMuint32 receive_data_type;  // RMLibPlayDemuxOutputType
    RMuint32 receive_mode;       // 0 backward compatible, 1 full buffer, 2 no delay
};

// Mirrors the PID row but has no callback context field, so the two kinds of row cannot be handled
// by the same code.
struct RMlibplay_pes_output_entry_parameters {
    RMuint32 type;  // RMlibplay_pes_type
    RMuint32 data_type;
    RMuint32 buffer_count;
    RMuint32 buffer_size_log2;
    RMbool partial_read;
    RMuint32 threshold;
    RMuint32 pts_count;
    RMuint32 inband_count;
    DCCDemuxDataCallback callback;
    RMuint32 receive_data_type;
    RMuint32 receive_mode;
};

struct RMlibplay_section_entry_parameters {
    RMuint32 type;  // RMlibplay_section_type
    struct PSFMatchSection_type section_entry;
};

// The counts match the enums: 12 PID types, 3 PES types and 4 section types besides none. A new
// type needs a larger count and a new row.
#define TARVO_PID_ROWS 12
#define TARVO_PES_ROWS 3
#define TARVO_SECTION_ROWS 4
// These tables are writable and exist once per process, so a change made for one playback is still
// there for the next.
extern struct RMlibplay_pid_output_entry_parameters RMlibplay_pid_output_parameters1[TARVO_PID_ROWS];
extern struct RMlibplay_pes_output_entry_parameters RMlibplay_pes_output_parameters1[TARVO_PES_ROWS];
extern struct RMlibplay_section_entry_parameters RMlibplay_section_parameters1[TARVO_SECTION_ROWS];

// Second workspace of the plug-in (members this module uses; the main loop
// and the PAT/PMT handling add theirs).
struct tarvovideo_context {
    RMuint32 file_byte_counter;
    RMuint32 NTimes;
    struct DCCPATInfoType pat_info;
    struct DCCPMTInfoType pmt_info;
    RMuint32 pmt_index;
    // With 32 output pointers per entry, 128 entries hold 4096 pointers, or 32 KiB at 8 bytes
    // each, which makes the context too large for a small stack.
    struct RMlibplay_pid_handle pid_handle_list[TARVO_MAX_PIDS];
    struct RMlibplay_pes_handle pes_handle_list[TARVO_MAX_PES];
    struct RMlibplay_pid_output_handle pid_output_handle_list[TARVO_MAX_PID_OUTPUTS];
    struct RMlibplay_pes_output_handle pes_output_handle_list[TARVO_MAX_PES_OUTPUTS];
    struct RMlibplay_section_handle section_handle_list[TARVO_MAX_SECTIONS];
    struct RMlibplay_custom_pid_handle custom_pid_filter_list[TARVO_MAX_CUSTOM];
    RMuint32 audioDemuxOutputIndex[4];
    RMuint32 videoDemuxOutputIndex;
    RMuint32 quit_with_error;
    RMbool video_is_playing;
    RMbool audio_is_playing;
    RMbool pending_data_from_demux_output;
    RMbool first_pmt_received;
    RMbool pmt_received;
    // An index into pid_handle_list, valid from 0 to 127. Moving entries in that list would leave
    // it pointing at another PID.
    RMuint32 position_of_pmt_pid_in_pid_handle_list;
    RMbool analyze_stream;
    RMuint32 current_playing_subs_type;  // RMLibPlaySPUCodec
    void* pDCCTSOutEntry;
    // Play, stop and the command state.
    RMbool stopped;
    struct RMFPSpeed speed;
    RMuint32 ProcessActionGoto;  // RMProcess_key_goto

    // Main loop and playback actions.
    RMint32 multicast_index;  // -1: none
    RMsocket multicast_socket;
    // This count and multicast_bytes_left describe the same buffer, so what is added to one must
    // be taken from the other, and both start afresh with a new buffer.
    RMuint64 multicast_read_count;  // payload bytes in the buffer being filled
    RMint32 multicast_bytes_left;   // room left in it
    // Time stamps need 64 bits: at 90 kHz a 32-bit count runs out after about 13 hours.
    RMint64 LastDemuxedAPTS;
    RMint64 LastDemuxedVPTS;
    RMuint32 LastAudioByteCount;
    RMuint32 LastVideoByteCount;
    RMbool wait_new_picture;
    // A slot must be tested before use, since its text exists only once it has been needed, and
    // allocated texts have to be freed along with the context.
    RMascii* metaData[16];  // audio stream descriptions, allocated on first use
    RMuint32 flag;          // metadata notice / recovery toggle
};

// First workspace (the handle's pMainContext).
struct demux_context {
    // Untyped link from the first workspace to the second, so the cast is correct only while it
    // points to a tarvovideo_context.
    void* specific_context;  // struct tarvovideo_context
    RMuint32 video_module_ID;
    RMuint32 stc_module_ID;
    // Four places, so audio_module_ID_count must not exceed 4.
    RMuint32 audio_module_ID[4];
    RMuint32 audio_module_ID_count;
    RMuint32 spu_module_ID;
    RMuint32 current_ttx_pid;
    RMuint32 current_pcr_pid;
    RMuint32 forced_pids_mask;
    RMbool init_index;
    RMuint64 file_size;
    void* index2create_handle;
    void* index2create_creator_handle;
    RMbool create_index2create;
    RMuint64 index2create_demuxed_size;
    RMbool index_creation_start_notified;
    void* tsdump_index_creator_handle;
    RMbool create_tsdump_index;
    RMbool tsdump_pid_set;
    RMbool create_tsdump;
    // Input buffer, trick modes and the run state of play and stop.
    RMuint8* buf;
    RMuint32 size_to_send;
    RMbool iframe_forward;
    RMbool iframe_backward;
    RMbool wait_for_eos;
    RMbool metadata_notified;
    RMbool force_reload_pmt;
    RMbool resync_timer;
    RMuint32 bufferize;
    RMbool end_of_file;
    RMbool accurate_seek_option;
    RMuint32 analyze;

    // Main loop and playback actions.
    RMuint32 demux_module_ID;
    // Zero is a legal time stamp, so first_pts has meaning only while this flag is set.
    RMbool first_pts_set;
    RMint64 first_pts;  // 90 kHz
    RMuint64 previous_displayed_pts;
    RMbool add_wait_disk_is_sleeping;
    RMuint32 current_timeout;
    RMbool use_index;
    void* index_handle;  // RMMpegSystemIndex of the played file, for trick play
    RMbool played_time_taken;
};

// The two accessors return different workspaces of the same handle. Input buffer and trick mode
// state is in the first, PID tables and multicast state in the second.
struct demux_context* tarvo_demux_context(struct RMLibPlayHandle* pHandle);
struct tarvovideo_context* tarvo_context(struct RMLibPlayHandle* pHandle);

// C linkage leaves parameter types out of the symbol, so a caller built with another signature
// would still link; declaration and callers must change together.
extern "C" RMstatus rmlibplay_query_tarvovideo(struct RMLibPlayHandle* pHandle,
                                               struct RMLibPlayHandlerProfile* pProfile);
extern "C" struct RMlibplay_pid_profile* get_pid_profile_from_pid_type(struct RMLibPlayHandle* pHandle, RMuint32 type);
RMuint32 get_pid_mask_from_type(RMuint32 type);
RMstatus create_pid(struct RMLibPlayHandle* pHandle, const struct RMlibplay_pid_profile* pProfile, RMbool forced);
// Takes a mask, so several PID types can go in one call, unlike create_pid, which adds a single
// profile.
RMstatus delete_pids(struct RMLibPlayHandle* pHandle, RMuint32 mask);
RMstatus set_active_decoder_pid(struct RMLibPlayHandle* pHandle, RMuint32 type, RMuint32 pid);
struct RMlibplay_pid_output_handle* find_output_handle_from_pid_type(struct RMLibPlayHandle* pHandle, RMuint32 type,
                                                                     RMuint32 kind);
RMstatus enable_disable_pid(struct RMLibPlayHandle* pHandle, RMuint32 type, RMbool enable);
RMstatus enable_disable_pes(struct RMLibPlayHandle* pHandle, RMuint32 type, RMbool enable);
RMstatus flush_pid_outputs(struct RMLibPlayHandle* pHandle, RMuint32 mask);

RMstatus manage_pids_outputs(struct RMLibPlayHandle* pHandle, RMuint32 mask,
                             const struct RMlibplay_pid_profile* pForced, RMuint32 ts_priority);
RMstatus create_pes_output(struct RMLibPlayHandle* pHandle, const struct RMlibplay_pes_profile* pProfile,
                           struct RMlibplay_pes_output_handle** pOutputs);
RMstatus load_previous_index_entries(struct RMLibPlayHandle* pHandle);

// Data callbacks (PAT and PMT: tarvovideo_psi.cpp).
RMstatus PATCallback(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx);
// The callbacks share one signature with two pointer and length pairs, so a handler has to take in
// the second piece as well as the first.
RMstatus PMTCallback(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx);
RMstatus TTXCallback(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx);
RMstatus SendOrSaveSPUCallback(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx);
RMstatus SaveVideoCallback(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx);
RMstatus SaveAudioCallback(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx);
RMstatus SaveTSCallback(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx);
RMstatus SaveInputRecordCallback(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx);
RMstatus CustomPIDCallback(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx);
