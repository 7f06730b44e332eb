// The playback library's demultiplexer side for plug-ins: codec profiles,
// demultiplexer outputs, decoder openers and the save helpers.
#pragma once

#include "platform/media_sdk/demux.h"
#include "platform/media_sdk/rmlibplay.h"

// The video opener reads Codec alone, for its trace argument: an H.264 stream is traced as "7".
struct RMLibPlayVideoProfile {
    RMuint32 Codec;  // 1 MPEG-2, 2 MPEG-4, 5 VC-1, 7 H.264, 11 AVS
    RMuint32 Profile;
    RMuint32 Level;
};
struct RMLibPlayAudioPCMParams {
    RMuint32 ChannelAssign;
    RMuint32 BitsPerSample;
    RMuint32 SamplingFrequency;
    RMbool MsbFirst;
    RMbool SignedPCM;
};
// Linear PCM of program streams (sub-codecs 1 and 3).
struct RMLibPlayAudioLPCMParams {
    RMuint32 ChannelAssign;
    RMuint32 BitsPerSample;
    RMuint32 SamplingFrequency;
};
// DVD-Audio PCM (sub-codec 2): the first channel group's format.
struct RMLibPlayAudioDVDAParams {
    RMuint32 ChannelAssign;
    RMuint32 BitsPerSampleGroup1;
    RMuint32 SamplingFrequencyGroup1;
};
// One profile serves all the audio codecs. Codec picks the decoder and SubCodec then tells which
// parameter struct below counts, so set both before filling in the parameters.
struct RMLibPlayAudioProfile {
    RMuint32 BitstreamFIFOSize;
    RMuint32 XferFIFOCount;
    RMuint32 PTSFIFOCount;
    RMuint32 InbandFIFOCount;
    RMuint32 Codec;  // AudioDecoder_Codec_*
    RMuint32 SampleRate;
    RMuint32 Channels;
    // Sub-codec and the parameters it selects: PCM (CDA, sub-codec 0; also
    // the audio plug-ins' raw PCM), LPCM, DVD-Audio; AAC input format.
    RMuint32 SubCodec;
    // These three structs are separate members, not a union: filling one leaves the others as they
    // were. A reader must go by SubCodec, for instance 2 for DVDA, and not by which struct holds
    // non-zero values.
    struct RMLibPlayAudioPCMParams PCM;
    struct RMLibPlayAudioLPCMParams LPCM;
    struct RMLibPlayAudioDVDAParams DVDA;
    RMuint32 AACInputFormat;
};
// Since none is 0, a zero-filled RMLibPlaySPUProfile names no codec.
typedef enum {
    RMLibPlaySPUCodec_none = 0,
    RMLibPlaySPUCodec_DVD = 5,
    RMLibPlaySPUCodec_DVB = 6,
    RMLibPlaySPUCodec_Bluray = 7,
} RMLibPlaySPUCodec;
struct RMLibPlaySPUProfile {
    RMuint32 Codec;  // RMLibPlaySPUCodec
};

enum {
    AudioDecoder_Codec_AC3 = 1,
    AudioDecoder_Codec_MPEG1 = 2,
    AudioDecoder_Codec_DVDA = 4,
};
// The priority bit of the transport packet is not the value to store: bit 0 is written as 2 and
// bit 1 as 3. A zero-filled profile means Disable.
enum {
    EMhwlibTransportPriority_Disable = 0,
    EMhwlibTransportPriority_0 = 2,
    EMhwlibTransportPriority_1 = 3,
};

// DMA is 0, so a zero-filled output profile selects the dma struct until profile_type is set.
typedef enum {
    RMLibPlayDemuxOutputType_DMA = 0,
    RMLibPlayDemuxOutputType_noDMA = 1,
    RMLibPlayDemuxOutputType_decoder = 2,
} RMLibPlayDemuxOutputType;

// Filled by the plug-in and read once by rmlibplay_demux_common_open_demux_output. demux_source
// and data_type lie outside the union and apply to all three output types.
struct RMLibPlayDemuxOutputProfile {
    struct DCCDemuxTask* demux_source;
    RMuint32 profile_type;  // RMLibPlayDemuxOutputType
    // Only the struct named by profile_type may be filled. dma and nodma place pCallback and
    // pContext at different offsets, so a callback stored through one is not found through the
    // other.
    union {
        struct {
            RMuint32 ProtectedFlags, BitstreamFIFOSize, XferFIFOCount, PTSFIFOCount, InbandFIFOCount, stc_module_id;
            RMuint32 receive_mode, buffer_count, buffer_size_log2;
            RMbool partial_read;
            RMuint32 threshold;
            // The opener takes this callback and its context from the struct; the fields above
            // them are not passed on.
            DCCDemuxDataCallback pCallback;
            void* pContext;
        } dma;
        struct {
            RMuint32 ProtectedFlags, BitstreamFIFOSize, XferFIFOCount, PTSFIFOCount, InbandFIFOCount, stc_module_id;
            RMuint32 XTaskModuleId;
            void* XTaskContext;
            RMuint32 XTaskInbandFIFOCount, receive_mode;
            RMbool partial_read;
            RMuint32 threshold;
            DCCDemuxDataCallback pCallback;
            void* pContext;
        } nodma;
        struct {
            // All three fields of this struct reach the output, so each needs a meaningful value.
            RMuint32 consumer_module_id;
            RMbool pts_enabled;
            RMuint32 audio_ts_priority;
        } decoder;
    } profile;
    RMuint32 data_type;  // EMhwlibDataType_type
};

// On RM_OK the caller holds *ppOutput and gives it back through the close call below.
// RM_INVALID_PARAMETER means an unknown profile_type.
RMstatus rmlibplay_demux_common_open_demux_output(struct RMLibPlayHandle* pHandle,
                                                  const struct RMLibPlayDemuxOutputProfile* pProfile,
                                                  struct DCCDemuxOutput** ppOutput);
RMstatus rmlibplay_demux_common_close_demux_output(struct RMLibPlayHandle* pHandle, struct DCCDemuxOutput* pOutput);

// Besides opening, this fills the handle's pVideoSource when it is still null. The close call does
// not clear it.
RMstatus rmlibplay_demux_common_open_video_decoder(struct RMLibPlayHandle* pHandle,
                                                   const struct RMLibPlayVideoProfile* pProfile);
RMstatus rmlibplay_demux_common_close_video_decoder(struct RMLibPlayHandle* pHandle);
// Fills the handle's pMultipleAudioSource when it is still null and hands the profile to the SDK,
// which keeps it until a close succeeds.
RMstatus rmlibplay_demux_common_open_audio_decoder(struct RMLibPlayHandle* pHandle,
                                                   const struct RMLibPlayAudioProfile* pProfile);
RMstatus rmlibplay_demux_common_close_audio_decoder(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_demux_common_open_spu_decoder(struct RMLibPlayHandle* pHandle,
                                                 const struct RMLibPlaySPUProfile* pProfile);
// Takes the bare codec value where the open call takes a profile, so the plug-in has to remember
// which codec it opened.
RMstatus rmlibplay_demux_common_close_spu_decoder(struct RMLibPlayHandle* pHandle, RMuint32 codec);
RMstatus rmlibplay_demux_common_open_close_caption(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_demux_common_close_close_caption(struct RMLibPlayHandle* pHandle);
// The matching close call is declared in rmlibplay_control.h.
RMstatus rmlibplay_demux_common_open_teletext_decoder(struct RMLibPlayHandle* pHandle);

// This call and the two after it take the source pointer itself, not the playback handle.
RMstatus DCCUninitInitVideoDecoderSource(void* pSource);
RMstatus DCCUninitInitMultipleAudioDecoderSource(void* pSource);
RMstatus DCCResetSPUDecoderSource(void* pSource);

// Saves stream bytes (stream code 2 video, 4 audio, 16 subpictures) into the
// playback's save file of that stream.
RMstatus rmlibplay_dump_data_into_file(struct RMLibPlayHandle* pHandle, RMuint32 stream, RMuint8* pData, RMuint32 size);
RMstatus rmlibplay_dvbsubs_send_data(struct RMLibPlayHandle* pHandle, RMuint8* pData, RMuint32 size);
