// Playback library steps for demultiplexing plug-ins: stream types from
// PMT entries and their codec profiles, the video source, statistics,
// subtitle flushes, accurate seek, the playback timer and file seeks.
#include "platform/media_sdk/rmlibplay_control.h"

#include <string>

#include "platform/media_sdk/sdk_internal.h"

namespace {

// Turns stream numbering into decoder profiles and carries out the playback steps that
// demultiplexing plug-ins ask for. A PMT entry takes two calls:
// RMvdemuxM2TGetStreamTypeWithDescriptor gives a STREAM_TYPE value, which
// rmlibplay_demux_common_get_profile_from_stream_type turns into a kind and codec; PES stream ids
// take one call of their own. Most other functions check their pointers, then record the call
// through traced and return the status sdk::fault gives for that call name. State lives in the
// caller's handle, and only the disk flag and the file position are changed here.
RMstatus traced(const char* call, const std::string& arg = "")
{
    sdk::trace(call, arg);
    return sdk::fault(call);
}

// The type a stream_type 0x06 (private data) stream gets from its descriptors.
RMuint32 private_stream_type(const RMuint8* d, RMuint32 size)
{
    // The loop needs two readable bytes at k, so a single trailing byte ends the walk instead of
    // being read as a tag.
    for (RMuint32 k = 0; d != nullptr && k + 2 <= size;) {
        RMuint8 tag = d[k];
        RMuint32 len = d[k + 1];
        // Tested before the tag is looked at, so a descriptor whose length runs past the list is
        // ignored even when its tag is a known one.
        if (k + 2 + len > size) break;
        switch (tag) {
        case 0x59:
            return STREAM_TYPE_DVB_SUBTITLES;
        case 0x56:
            return STREAM_TYPE_TELETEXT;
        case 0x6A:
        case 0x7A:
            return STREAM_TYPE_AC3_AUDIO;
        case 0x7B:
            return STREAM_TYPE_DTS_AUDIO;
        case 0x7C:
            return STREAM_TYPE_AAC_AUDIO;
        default:
            break;
        }
        k += 2 + len;
    }
    return STREAM_TYPE_UNKNOWN;
}

}  // namespace

// Descriptors matter only for stream_type 0x06; every other value is decided by the number alone.
// The result is written on failure too: an unmapped value stores STREAM_TYPE_UNKNOWN and returns
// RM_ERROR, so only a null pStreamType leaves the caller without an answer.
RMstatus RMvdemuxM2TGetStreamTypeWithDescriptor(const RMuint8* pDescriptors, RMuint32 size, RMuint32 stream_type,
                                                RMuint32* pStreamType, RMuint32 /*ts_skip*/, RMuint32 /*reserved*/)
{
    if (pStreamType == nullptr) return RM_FATALINVALIDPOINTER;
    RMuint32 type = STREAM_TYPE_UNKNOWN;
    switch (stream_type) {
    case 0x01:
        type = STREAM_TYPE_MPEG1_VIDEO;
        break;
    case 0x02:
        type = STREAM_TYPE_MPEG2_VIDEO;
        break;
    case 0x10:
        type = STREAM_TYPE_MPEG4_VIDEO;
        break;
    case 0x1B:
        type = STREAM_TYPE_H264_VIDEO;
        break;
    case 0xEA:
        type = STREAM_TYPE_VC1_VIDEO;
        break;
    case 0x42:
        type = STREAM_TYPE_AVS_VIDEO;
        break;
    case 0x03:
        type = STREAM_TYPE_MPEG1_AUDIO;
        break;
    case 0x04:
        type = STREAM_TYPE_MPEG2_AUDIO;
        break;
    case 0x0F:
    case 0x11:
        type = STREAM_TYPE_AAC_AUDIO;
        break;
    case 0x80:
        type = STREAM_TYPE_LPCM_AUDIO;
        break;
    case 0x83:
        type = STREAM_TYPE_TRUEHD_AUDIO;
        break;
    // Several stream_type values collapse into one type here and in the DTS group, so the caller
    // can't tell afterwards which of them the PMT carried.
    case 0x81:
    case 0x84:
    case 0x87:
    case 0xA1:
        type = STREAM_TYPE_AC3_AUDIO;
        break;
    case 0x82:
    case 0x85:
    case 0x86:
    case 0x8A:
    case 0xA2:
        type = STREAM_TYPE_DTS_AUDIO;
        break;
    case 0x90:
        type = STREAM_TYPE_DVD_SUBPICTURES;
        break;
    case 0x06:
        type = private_stream_type(pDescriptors, size);
        break;
    default:
        break;
    }
    *pStreamType = type;
    return type == STREAM_TYPE_UNKNOWN ? RM_ERROR : RM_OK;
}

// Works in two steps: the switch sets one of three codec numbers, then whichever is not zero picks
// the kind. H264 sets video to 7, giving kind video with codec 7. The profile is cleared first, so
// an unknown type returns RM_ERROR with a default profile, not the caller's old contents.
RMstatus rmlibplay_demux_common_get_profile_from_stream_type(struct RMLibPlayHandle* /*pHandle*/, RMuint32 streamType,
                                                             RMuint32, RMuint32,
                                                             struct RMLibPlayStreamProfile* pProfile, RMuint32)
{
    if (pProfile == nullptr) return RM_FATALINVALIDPOINTER;
    *pProfile = RMLibPlayStreamProfile{};
    // Zero means "not this kind", so a new case must assign a nonzero codec number to exactly one
    // of these; video is tested before audio, and subpictures take whatever is left.
    RMuint32 video = 0, audio = 0, spu = 0;
    switch (streamType) {
    case STREAM_TYPE_MPEG1_VIDEO:
    case STREAM_TYPE_MPEG2_VIDEO:
        video = 1;
        break;
    case STREAM_TYPE_MPEG4_VIDEO:
        video = 2;
        break;
    case STREAM_TYPE_VC1_VIDEO:
        video = 5;
        break;
    case STREAM_TYPE_H264_VIDEO:
        video = 7;
        break;
    case STREAM_TYPE_AVS_VIDEO:
        video = 11;
        break;
    case STREAM_TYPE_MPEG1_AUDIO:
    case STREAM_TYPE_MPEG2_AUDIO:
        audio = AudioDecoder_Codec_MPEG1;
        break;
    case STREAM_TYPE_AAC_AUDIO:
        audio = 3;
        break;
    case STREAM_TYPE_AC3_AUDIO:
        audio = AudioDecoder_Codec_AC3;
        break;
    case STREAM_TYPE_DTS_AUDIO:
        audio = 6;
        break;
    case STREAM_TYPE_TRUEHD_AUDIO:
        audio = AudioDecoder_Codec_DVDA;
        break;
    case STREAM_TYPE_LPCM_AUDIO:
        audio = AudioDecoder_Codec_PCM;
        break;
    case STREAM_TYPE_DVB_SUBTITLES:
        spu = RMLibPlaySPUCodec_DVB;
        break;
    case STREAM_TYPE_DVD_SUBPICTURES:
        spu = RMLibPlaySPUCodec_DVD;
        break;
    // Teletext has no codec number to set, so it returns here; going on to the tests below would
    // label it subpictures.
    case STREAM_TYPE_TELETEXT:
        pProfile->kind = DCCStreamKind_teletext;
        return RM_OK;
    default:
        return RM_ERROR;
    }
    if (video != 0) {
        pProfile->kind = DCCStreamKind_video;
        pProfile->video.Codec = video;
    } else if (audio != 0) {
        pProfile->kind = DCCStreamKind_audio;
        pProfile->audio.Codec = audio;
    } else {
        pProfile->kind = DCCStreamKind_subpictures;
        pProfile->spu.Codec = spu;
    }
    return RM_OK;
}

RMstatus rmlibplay_statistics_reset(struct RMLibPlayHandle* pHandle)
{
    return pHandle == nullptr ? RM_FATALINVALIDPOINTER : traced("rmlibplay_statistics_reset");
}

RMstatus rmlibplay_textsubtitles_flush(struct RMLibPlayHandle* pHandle)
{
    return pHandle == nullptr ? RM_FATALINVALIDPOINTER : traced("rmlibplay_textsubtitles_flush");
}

RMstatus rmlibplay_dvbsubs_flush(struct RMLibPlayHandle* pHandle)
{
    return pHandle == nullptr ? RM_FATALINVALIDPOINTER : traced("rmlibplay_dvbsubs_flush");
}

// Needs an open video source as well as a handle. The mode goes only into the trace text.
RMstatus rmlibplay_stop_video_source(struct RMLibPlayHandle* pHandle, RMuint32 stopMode)
{
    if (pHandle == nullptr || pHandle->pVideoSource == nullptr) return RM_FATALINVALIDPOINTER;
    return traced("rmlibplay_stop_video_source", std::to_string(stopMode));
}

RMstatus rmlibplay_play_video_source(struct RMLibPlayHandle* pHandle, RMuint32 playMode)
{
    if (pHandle == nullptr || pHandle->pVideoSource == nullptr) return RM_FATALINVALIDPOINTER;
    return traced("rmlibplay_play_video_source", std::to_string(playMode));
}

RMstatus rmlibplay_reset_accurate_seek(struct RMLibPlayHandle* pHandle)
{
    return pHandle == nullptr ? RM_FATALINVALIDPOINTER : traced("rmlibplay_reset_accurate_seek");
}

RMstatus rmlibplay_update_playback_timer(struct RMLibPlayHandle* pHandle, RMint64 ms)
{
    return pHandle == nullptr ? RM_FATALINVALIDPOINTER : traced("rmlibplay_update_playback_timer", std::to_string(ms));
}

RMstatus rmlibplay_init_playback_timer(struct RMLibPlayHandle* pHandle, RMuint32 reset)
{
    return pHandle == nullptr ? RM_FATALINVALIDPOINTER : traced("rmlibplay_init_playback_timer", std::to_string(reset));
}

// The sleeping flag is cleared only after the traced call succeeds, so a failed resume leaves it
// set and a later call tries again.
RMstatus rmlibplay_resume_disk_if_sleeping(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced("rmlibplay_resume_disk_if_sleeping");
    // Covers two outcomes: a failure is passed on, and a disk already awake returns RM_OK without
    // a second trace entry.
    if (st != RM_OK || !pHandle->disk_sleeping) return st;
    sdk::trace("disk resumes");
    pHandle->disk_sleeping = 0;
    return RM_OK;
}

// A null handle reads as awake.
RMbool rmlibplay_is_disk_sleeping(struct RMLibPlayHandle* pHandle)
{
    return pHandle != nullptr && pHandle->disk_sleeping;
}

RMstatus rmlibplay_disk_control_setup(struct RMLibPlayHandle* pHandle)
{
    return pHandle == nullptr ? RM_FATALINVALIDPOINTER : traced("rmlibplay_disk_control_setup");
}

// Only type 0 with position 0 moves the file. Any other request returns RM_OK with the file
// position unchanged, so RM_OK alone doesn't tell a caller that the file moved.
RMstatus rmlibplay_demux_common_seek_in_file(struct RMLibPlayHandle* pHandle, struct RMLibPlaySeek* pSeek,
                                             RMbool /*accurate*/)
{
    if (pHandle == nullptr || pSeek == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced("rmlibplay_demux_common_seek_in_file", std::to_string(pSeek->position));
    if (st != RM_OK) return st;
    // Checked after the trace, so a seek without a file is still recorded, and a status from
    // sdk::fault takes precedence over this RM_ERROR.
    if (pHandle->file == nullptr) return RM_ERROR;
    // The start of the file is the one position this SDK finds by itself.
    if (pSeek->type == 0 && pSeek->position == 0) return RMSeekFile(pHandle->file, 0, 0);
    return RM_OK;
}

// Classifies by PES stream id, and for 0xBD by the substream id's upper bits. Substream 0x89
// masked with 0xF8 is 0x88, so it is DTS with codec 6. On an unknown pair the profile is left
// cleared and the codec name untouched.
RMstatus rmlibplay_demux_common_get_profile_from_stream_id(struct RMLibPlayHandle* pHandle, RMuint8 streamId,
                                                           RMuint8 substreamId, RMbool /*fromStreamInfo*/,
                                                           struct RMLibPlayStreamProfile* pProfile,
                                                           const RMascii** pCodecName)
{
    if (pHandle == nullptr || pProfile == nullptr) return RM_FATALINVALIDPOINTER;
    *pProfile = RMLibPlayStreamProfile{};
    const RMascii* name = "";
    // Video matches these two ids exactly, while the audio test below masks the low five bits and
    // so takes 0xC0 to 0xDF.
    if (streamId == 0xE0 || streamId == 0xFD) {
        pProfile->kind = DCCStreamKind_video;
        pProfile->video.Codec = streamId == 0xFD ? 5 : 1;
        name = streamId == 0xFD ? "VC1" : "MPEG2";
    } else if ((streamId & 0xE0) == 0xC0) {
        pProfile->kind = DCCStreamKind_audio;
        pProfile->audio.Codec = AudioDecoder_Codec_MPEG1;
        name = "MPEG";
    } else if (streamId == 0xBD && (substreamId & 0xE0) == 0x20) {
        pProfile->kind = DCCStreamKind_subpictures;
        pProfile->spu.Codec = RMLibPlaySPUCodec_DVD;
        name = "DVD SPU";
    } else if (streamId == 0xBD && (substreamId & 0xF8) == 0x80) {
        pProfile->kind = DCCStreamKind_audio;
        pProfile->audio.Codec = AudioDecoder_Codec_AC3;
        name = "AC3";
    } else if (streamId == 0xBD && (substreamId & 0xF8) == 0x88) {
        pProfile->kind = DCCStreamKind_audio;
        pProfile->audio.Codec = 6;
        name = "DTS";
    } else if (streamId == 0xBD && (substreamId & 0xF0) == 0xA0) {
        pProfile->kind = DCCStreamKind_audio;
        pProfile->audio.Codec = AudioDecoder_Codec_PCM;
        name = "PCM";
    } else {
        return RM_ERROR;
    }
    // The name is optional and points to a string literal, so the caller must not free it.
    if (pCodecName != nullptr) *pCodecName = name;
    return RM_OK;
}

RMstatus rmlibplay_demux_common_seek_in_file_to_last_decoded_unit(struct RMLibPlayHandle* pHandle, RMuint32 which,
                                                                  RMbool /*accurate*/)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    return traced("rmlibplay_demux_common_seek_in_file_to_last_decoded_unit", std::to_string(which));
}

RMstatus rmlibplay_textsubtitles_select_index(struct RMLibPlayHandle* pHandle, RMint32 index)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced("rmlibplay_textsubtitles_select_index", std::to_string(index));
    if (st != RM_OK) return st;
    // A negative index passes whatever the count is, and testing it first keeps it from being cast
    // to a huge unsigned value. With two text subtitles, -1, 0 and 1 give RM_OK and 2 is out of
    // range. The index is not stored in the handle.
    return index < 0 || static_cast<RMuint32>(index) < pHandle->playback_options.text_subs.count
               ? RM_OK
               : RM_PARAMETER_OUT_OF_RANGE;
}

RMstatus rmlibplay_subtitles_get_info(struct RMLibPlayHandle* pHandle, RMint32 stream, RMuint32* pType)
{
    if (pHandle == nullptr || pType == nullptr) return RM_FATALINVALIDPOINTER;
    // Text subtitles are numbered from 100000: with a count of 2, streams 100000 and 100001 are
    // accepted and 100002 gives RM_ERROR. The lower bound comes first so that the subtraction
    // can't go negative or overflow. On failure pType is not written.
    if (stream < 100000 || static_cast<RMuint32>(stream - 100000) >= pHandle->playback_options.text_subs.count) {
        return RM_ERROR;
    }
    *pType = 1;  // text
    return RM_OK;
}
