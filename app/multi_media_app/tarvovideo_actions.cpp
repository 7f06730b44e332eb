// Video plug-in: the buffering stage, the metadata notice, the PTS
// statistics and the playback actions.
#include "app/multi_media_app/tarvovideo_actions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/multi_media_app/tarvovideo_play.h"
#include "platform/media_sdk/demux_pts.h"
#include "platform/media_sdk/demux_receive.h"
#include "platform/media_sdk/playing_info.h"
#include "platform/media_sdk/rmlibplay_control.h"
#include "platform/media_sdk/rmlibplay_run.h"
#include "platform/media_sdk/vcxo.h"

namespace {

// basic_action_pause compares its mask for equality with this value, so a wider or narrower mask
// pauses its devices without setting the stopped flag.
const RMuint32 kAllButSpu = 15;
const RMuint32 kTeletextShowInOSD = 44;
const size_t kMetaDataSize = 50;        // one audio description
const RMuint32 kAnalyzeStateInit = 55;  // RMlibplay_analyze_state_init

// The buffering code tests the multicast count, while basic_action_seek tests
// playback_options.linear_mode; the two conditions are set separately.
bool linear_input(RMLibPlayHandle* h)
{
    return h->demux_options.multicast_count > 0;
}

// Fails the action: the command processing then ends the run.
RMstatus fail_action(RMLibPlayHandle* h, RMstatus st)
{
    // The goto is recorded in the context and the status passes through unchanged, so a caller can
    // return this function's result directly.
    tarvo_context(h)->ProcessActionGoto = RMProcess_key_goto_cleanup;
    return st;
}

// A buffering progress notice; an abort the callback signals ends the run
// like a Quit.
void notify_buffering(RMLibPlayHandle* h, RMint64 percent)
{
    // Without a callback there is nobody to signal an abort, so the pending goto stays as it was.
    if (h->profile.notify_progress_callback == nullptr) return;
    RMFPProgress p = {0, RMFP_progress_type_buffering, RMFP_progress_info_type_percentage, percent};
    RMbool abort = 0;
    h->profile.notify_progress_callback(h->callback_context, &p, &abort);
    // The abort is not returned. leave_buffering_stage has to read ProcessActionGoto back after
    // its notice to see it.
    if (abort) tarvo_context(h)->ProcessActionGoto = RMProcess_key_goto_cleanup;
}

// A decoder's data FIFO holds data: the video one (an unreadable FIFO counts
// as empty), or an audio one that answers a readable size.
bool decoders_hold_data(RMLibPlayHandle* h)
{
    demux_context* dc = tarvo_demux_context(h);
    // Five slots hold one video module and up to four audio modules. The i < 4 limit below keeps
    // the fill within the array, so raise both together.
    RMuint32 modules[5];
    RMuint32 count = 0;
    if (dc->video_module_ID != 0) modules[count++] = dc->video_module_ID;
    for (RMuint32 i = 0; i < dc->audio_module_ID_count && i < 4; ++i) modules[count++] = dc->audio_module_ID[i];
    for (RMuint32 i = 0; i < count; ++i) {
        DataFIFOInfo info = {};
        // A failed query moves on to the next module instead of ending the scan, so one unreadable
        // FIFO cannot hide data in another.
        if (RUAGetProperty(h->pRUA, modules[i], RMGenericPropertyID_DataFIFOInfo, &info, sizeof info) == RM_OK &&
            info.Readable != 0) {
            return true;
        }
    }
    return false;
}

RMstatus start_stc_compensation(RMLibPlayHandle* h)
{
    demux_context* dc = tarvo_demux_context(h);
    RMint32 offset = h->playback_options.stc_offset_ms;
    DCCVCXOStcCompParameters p = {};
    p.pDemuxSource = h->pDemuxSource;
    // With an offset of -500 ms the start delay becomes 1000 and the boost time further down
    // becomes 500. With an offset of 0 they are 0 and 2000.
    p.StartDelayMs = static_cast<RMuint32>(-2 * offset);
    // The count starts at 0 from the initializer and doubles as the write index, so the video
    // module, if there is one, takes slot 0 and the audio modules follow.
    if (dc->video_module_ID != 0) p.DecoderModuleId[p.NbDecoderModuleId++] = dc->video_module_ID;
    for (RMuint32 i = 0; i < dc->audio_module_ID_count && i < 4; ++i) {
        p.DecoderModuleId[p.NbDecoderModuleId++] = dc->audio_module_ID[i];
    }
    p.BoostEnabled = 0;
    p.BoostFifoLowLevel = 5;
    p.BoostTimeMs = offset < 0 ? static_cast<RMuint32>(-offset) : 2000;
    RMSTC* stc = rmlibplay_stc_of(h);
    // The parameters go in before the start call, and a failure here returns early so that
    // compensation is not started with settings that were refused.
    RMstatus st = DCCVCXOStcCompSetParameters(stc, &p);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "ERR : DCCVCXOStcCompSetup\n");
        return st;
    }
    st = DCCVCXOStcCompStart(stc);
    if (st != RM_OK) RMNOTIFY(nullptr, st, "ERR : DCCVCXOStcCompStart\n");
    return st;
}

// The codec name of a stream type the library derived.
const char* codec_name(RMuint32 streamType)
{
    // An unlisted type yields an empty string rather than null, because fill_from_pmt passes the
    // result to strlen.
    switch (streamType) {
    case STREAM_TYPE_MPEG1_VIDEO:
        return "MPEG1";
    case STREAM_TYPE_MPEG2_VIDEO:
        return "MPEG2";
    case STREAM_TYPE_MPEG4_VIDEO:
        return "MPEG4";
    case STREAM_TYPE_H264_VIDEO:
        return "H264";
    case STREAM_TYPE_AVS_VIDEO:
        return "AVS";
    case STREAM_TYPE_VC1_VIDEO:
        return "VC1";
    case STREAM_TYPE_MPEG1_AUDIO:
    case STREAM_TYPE_MPEG2_AUDIO:
        return "MPEG audio";
    case STREAM_TYPE_AAC_AUDIO:
        return "AAC";
    case STREAM_TYPE_AC3_AUDIO:
        return "AC3";
    case STREAM_TYPE_DTS_AUDIO:
        return "DTS";
    case STREAM_TYPE_LPCM_AUDIO:
        return "LPCM";
    case STREAM_TYPE_TRUEHD_AUDIO:
        return "TrueHD";
    case STREAM_TYPE_DVB_SUBTITLES:
        return "DVB subtitles";
    case STREAM_TYPE_DVD_SUBPICTURES:
        return "DVD subpictures";
    default:
        return "";
    }
}

void copy_text(RMascii* out, size_t size, const char* in, size_t inSize)
{
    // strnlen stops at inSize, so the input need not be terminated. The copy is cut to leave room
    // for the terminator: "abcd" into 4 bytes gives "abc". The output size must be at least 1,
    // since size - 1 is computed unsigned.
    size_t n = strnlen(in, inSize);
    if (n >= size) n = size - 1;
    memcpy(out, in, n);
    out[n] = '\0';
}

// One metadata entry per elementary stream of the PMT in use (the PMT
// record lives as long as the run, and with it the language texts).
void fill_from_pmt(RMLibPlayHandle* h, const DCCPMTInfoType& pmt, RMFPStreamMetadata* md)
{
    const RMuint32 kMaxVideo = 4;
    // The count comes from the PMT record, so it is clamped to the array length before it is used
    // as a loop bound.
    RMuint32 count = pmt.count < DCC_PMT_MAX_STREAMS ? pmt.count : DCC_PMT_MAX_STREAMS;
    for (RMuint32 i = 0; i < count; ++i) {  // indexes 0..count-1 only
        const DCCPMTStreamInfo& s = pmt.stream[i];
        RMuint32 type = STREAM_TYPE_UNKNOWN;
        RMLibPlayStreamProfile profile = {};
        // The descriptors and the raw stream type first give a library type, then that type gives
        // a profile whose kind picks the list. If either step fails, this stream alone is left out
        // and the rest of the notice goes on.
        if (RMvdemuxM2TGetStreamTypeWithDescriptor(s.stream_descriptor_buffer, s.stream_descriptor_buffer_size,
                                                   s.stream_type, &type, h->demux_options.ts_skip, 0) != RM_OK ||
            rmlibplay_demux_common_get_profile_from_stream_type(h, type, 0, 0, &profile, 0) != RM_OK) {
            continue;
        }
        const char* name = codec_name(type);
        RMFPStreamInfo* e = nullptr;
        switch (profile.kind) {
        case DCCStreamKind_audio:
            if (md->AudioStreamCount < RMFP_MAX_STREAMS) {
                e = &md->Audio[md->AudioStreamCount++];
                copy_text(e->language, sizeof e->language, s.stream_lang, sizeof s.stream_lang);
                // The language is copied into the entry, but this pointer refers to the PMT record
                // itself. Passing a temporary PMT would leave it dangling.
                e->pDescription = s.stream_lang;
            }
            break;
        case DCCStreamKind_subpictures:
            if (md->SubtitlesStreamCount < RMFP_MAX_SPU_STREAMS) {
                e = &md->Subtitles[md->SubtitlesStreamCount++];
                e->Type = RMFPSubs_Embedded_dvb;
                e->pDescription = name;
            }
            break;
        case DCCStreamKind_video:
            if (md->VideoStreamCount < kMaxVideo) {
                e = &md->Video[md->VideoStreamCount++];
                e->pDescription = name;
            }
            break;
        default:
            break;
        }
        // No entry was taken, either because the kind has no list here or because its list is
        // full. The common fields below need a valid entry.
        if (e == nullptr) continue;
        e->id = s.elementary_pid;
        e->Supported = 1;
        copy_text(e->codec, sizeof e->codec, name, strlen(name));
    }
}

// The framework's audio streams sent with a transport priority: one more
// audio entry each, its id the PID with bit 30 set (what the audio switch
// reads as the priority flag).
void fill_priority_audio(RMLibPlayHandle* h, RMFPStreamMetadata* md)
{
    const RMLibPlayStreamInfo* si = h->pStreamInfo;
    if (si == nullptr || si->pAudio == nullptr) return;
    tarvovideo_context* t = tarvo_context(h);
    // Entries are appended after those from the PMT, and the loop ends once the audio list is
    // full.
    for (RMuint32 k = 0; k < si->AudioStreamCount && md->AudioStreamCount < RMFP_MAX_STREAMS; ++k) {
        const RMLibPlayStreamEntry& s = si->pAudio[k];
        if (s.TSPriority == 0) continue;
        // The text buffer shares its index with the audio entry about to be added, so two entries
        // of one notice do not share a text.
        RMuint32 i = md->AudioStreamCount;
        // A slot is allocated once and then overwritten by later notices. The buffer belongs to
        // the context, because pDescription has to stay valid after this function returns.
        if (t->metaData[i] == nullptr) {
            t->metaData[i] = static_cast<RMascii*>(calloc(1, kMetaDataSize));
            // Running out of memory keeps the entries added so far and drops the remaining
            // priority streams; the notice itself is still sent.
            if (t->metaData[i] == nullptr) return;
        }
        snprintf(t->metaData[i], kMetaDataSize, "PID : %lu - TS Priority %lu ", static_cast<unsigned long>(s.PID),
                 static_cast<unsigned long>(s.TSPriority));
        RMFPStreamInfo& e = md->Audio[md->AudioStreamCount++];
        // PID 0x101 becomes id 0x40000101, which differs from the plain PID that fill_from_pmt
        // gives the same stream.
        e.id = static_cast<RMint32>(s.PID | 0x40000000u);
        e.Supported = 1;
        e.pDescription = t->metaData[i];
    }
}

// Program streams: the current video stream; the framework's audio and
// subpicture streams, else the current ones.
void fill_from_stream_info(RMLibPlayHandle* h, RMFPStreamMetadata* md)
{
    // A full list drops the stream silently. The count is raised as the entry is taken, so it
    // matches the number of filled entries.
    auto add = [](RMFPStreamInfo* list, RMuint32* count, RMint32 id, RMuint32 type) {
        if (*count >= RMFP_MAX_STREAMS) return;
        RMFPStreamInfo& e = list[(*count)++];
        e.id = id;
        e.Supported = 1;
        e.Type = type;
    };
    const RMLibPlayStreamInfo* si = h->pStreamInfo;
    add(md->Video, &md->VideoStreamCount, h->current_stream_id.video, 0);
    // add() stops at RMFP_MAX_STREAMS entries, within every list.
    for (RMuint32 k = 0; si != nullptr && si->pAudio != nullptr && k < si->AudioStreamCount; ++k) {
        add(md->Audio, &md->AudioStreamCount, si->pAudio[k].StreamID, 0);
    }
    // The current audio stream is a fallback for when the framework listed none; adding it
    // otherwise would list it twice.
    if (md->AudioStreamCount == 0) add(md->Audio, &md->AudioStreamCount, h->current_stream_id.audio, 0);
    for (RMuint32 k = 0; si != nullptr && si->pData != nullptr && k < si->DataStreamCount; ++k) {
        add(md->Subtitles, &md->SubtitlesStreamCount, static_cast<RMint32>(si->pData[k].SubID), RMFPSubs_Embedded_dvd);
    }
    // Unlike the audio fallback, this one also needs a nonzero id, so a program without a current
    // subtitle stream gets no subtitle entry.
    if (md->SubtitlesStreamCount == 0 && h->current_stream_id.subtitles != 0) {
        add(md->Subtitles, &md->SubtitlesStreamCount, h->current_stream_id.subtitles, RMFPSubs_Embedded_dvd);
    }
}

}  // namespace

RMstatus leave_buffering_stage(struct RMLibPlayHandle* pHandle, RMbool force)
{
    demux_context* dc = tarvo_demux_context(pHandle);
    // Outside the stage the call does nothing, so it can be made repeatedly while the run goes on.
    if (!dc->bufferize) return RM_OK;
    // A file stays in the stage until a decoder's FIFO holds data; SPI and
    // the broadcast input leave at once.
    if (!pHandle->demux_options.spi && !linear_input(pHandle) && !dc->end_of_file && !force &&
        !decoders_hold_data(pHandle)) {
        return RM_OK;
    }
    // The order matters: the notice may record an abort, the stage is closed in either case, and
    // the goto is tested afterwards. An aborted run returns RM_OK and ends through the goto, not
    // through the status.
    notify_buffering(pHandle, 100);
    dc->bufferize = 0;
    if (tarvo_context(pHandle)->ProcessActionGoto == RMProcess_key_goto_cleanup) return RM_OK;  // aborted
    // Once this is set, leaving a later buffering stage does not repeat the notice. That matters
    // because notify_metadata alternates between sending and recovering.
    if (!dc->metadata_notified) {
        notify_metadata(pHandle);
        dc->metadata_notified = 1;
    }
    RMstatus st;
    // With an accurate seek under way the playback start is not announced from here.
    if (pHandle->accurate_seek_state == RMLibPlayAccurateSeek_state_disable &&
        pHandle->profile.notify_playback_start != nullptr) {
        st = pHandle->profile.notify_playback_start(pHandle->callback_context);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Failed to notify playback start\n");
            return st;
        }
    }
    RMFPPlaybackCommand end = {};
    end.command = RMLibPlay_command_type_EndBuffering;
    // This path skips the stream properties, the accurate seek and the clock compensation below.
    // The metadata and playback start notices have already gone out.
    if (pHandle->demux_options.spi && pHandle->demux_options.save_input_file_handle != nullptr) {
        // Recording the SPI input: the buffering ends with the command alone.
        return process_key(pHandle, &end, 0, 0) == RMProcess_key_goto_cleanup ? RM_ERROR : RM_OK;
    }
    // basic_action_bufferize sets this flag, and clearing it here limits the properties notice to
    // one per buffering stage.
    if (pHandle->notify_streams_properties) {
        rmliplay_internal_notify_streams_properties(pHandle, 0x7, -1);
        pHandle->notify_streams_properties = 0;
    }
    // The flag was set by basic_action_bufferize for the new picture type. The seek runs before
    // the EndBuffering command, and a failure returns without sending that command.
    if (pHandle->pause_after_buffering) {
        RMuint32 devices = 0;  // none
        st = rmlibplay_process_play_accurate_seek(pHandle, &devices);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Cannot process accurate seek\n");
            return st;
        }
    }
    // Compensation is started before EndBuffering is processed; if it cannot start, the command is
    // not sent.
    if (pHandle->playback_options.stc_compensation) {
        st = start_stc_compensation(pHandle);
        if (st != RM_OK) return st;
    }
    // process_key answers with a goto, not a status, so a request for cleanup is turned into
    // RM_ERROR for the caller.
    return process_key(pHandle, &end, 0, 0) == RMProcess_key_goto_cleanup ? RM_ERROR : RM_OK;
}

RMstatus basic_action_bufferize(struct RMLibPlayHandle* pHandle, RMuint32 type)
{
    demux_context* dc = tarvo_demux_context(pHandle);
    dc->bufferize = 1;
    // This holds for the new picture type alone; any other buffering type clears a value left from
    // an earlier stage.
    pHandle->pause_after_buffering = type == RMLibPlay_basic_action_parameter_buffering_type_new_pict;
    // A leftover end-of-file mark would let leave_buffering_stage pass before a decoder holds
    // data.
    dc->end_of_file = 0;
    pHandle->bufferize_time_ref_ms = RMGetTimeInMicroSeconds() / 1000;
    pHandle->bufferize_byte_counter = 0;
    pHandle->notify_streams_properties = 1;
    // A broadcast input opens and closes the stage within this call, so its progress goes straight
    // to 100 with no notice of 0. No force is needed, since leave_buffering_stage skips the FIFO
    // test for this input.
    if (linear_input(pHandle)) {
        RMstatus st = leave_buffering_stage(pHandle, 0);
        return st == RM_OK ? st : fail_action(pHandle, st);
    }
    // The deferred mask 0xC00 covers the tested bit 0x400 and the next one, 0x800. Both
    // assignments depend on that bit being set in the current command mask.
    if ((pHandle->command_mask & 0x400) != 0) {
        tarvo_context(pHandle)->wait_new_picture = 1;
        pHandle->deferredCommandsMask = 0xC00;
    }
    notify_buffering(pHandle, 0);
    return RM_OK;
}

RMstatus notify_metadata(struct RMLibPlayHandle* pHandle)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    // This test comes before the flag is touched, so calls without a callback do not disturb the
    // alternation below.
    if (pHandle->profile.notify_stream_metadata == nullptr) return RM_OK;
    if (t->flag != 0) {
        // Every second notice is a changed stream: recover instead.
        t->flag = 0;
        RecoverRmPendStatus(pHandle);
        return RM_OK;
    }
    // The flag makes calls alternate: the first sends, the second clears it and recovers, the
    // third sends again. An extra call therefore changes what the next one does.
    t->flag = 1;
    RMFPStreamMetadata md = {};
    md.Duration = static_cast<RMuint32>(pHandle->playback_options.duration);
    md.MetadataType = RMFPStreamMetadataType_None;
    RMuint32 system = pHandle->demux_options.system_type;
    if (system == RM_SYSTEM_MPEG2_TRANSPORT || system == RM_SYSTEM_MPEG2_TRANSPORT_192) {
        // The PMT entries go in first and the priority entries are appended, since both use
        // AudioStreamCount as the next free index.
        fill_from_pmt(pHandle, t->pmt_info, &md);
        fill_priority_audio(pHandle, &md);
    } else {
        fill_from_stream_info(pHandle, &md);
    }
    // A failure here cancels the whole notice, including the streams already collected.
    RMstatus st = rmlibplay_subtitles_fill_meta_data_table(pHandle, &md);
    if (st != RM_OK) return st;
    // The table lives on this function's stack, so its address is valid for the duration of the
    // callback only.
    return pHandle->profile.notify_stream_metadata(pHandle->callback_context, &md);
}

RMstatus basic_action_notify(struct RMLibPlayHandle* pHandle, RMuint32 flags)
{
    // The bits are independent, so flags 3 asks for both notices. A failed metadata notice returns
    // before the available commands are sent.
    if ((flags & 1) != 0) {
        RMstatus st = notify_metadata(pHandle);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Cannot notify metadata\n");
            return st;
        }
    }
    if ((flags & 2) != 0 && pHandle->profile.notify_available_commands != nullptr) {
        pHandle->profile.notify_available_commands(pHandle->callback_context, pHandle->command_mask);
    }
    return RM_OK;
}

RMstatus notify_new_pts(struct RMLibPlayHandle* pHandle, struct DCCDemuxOutput* pOutput, RMint64* pLastPts,
                        RMuint32* pLastByteCount, RMuint32 device)
{
    if (pOutput == nullptr) return RM_ERROR;
    RMuint64 pts = 0;
    RMuint32 bytes = 0;
    RMstatus st = DCCShowDemuxLastOutputPTS(pOutput, &pts, &bytes);
    if (st != RM_OK) return st;
    // A stored value of 0 means there is no earlier PTS, so the first call just records one. An
    // unchanged PTS sends nothing, and its bytes are counted with the next change.
    if (*pLastPts != 0 && static_cast<RMint64>(pts) != *pLastPts) {
        // The PTS goes out doubled beside the 90000 scale. Going from PTS 90000 at 1000 bytes to
        // PTS 93600 at 5000 bytes reports 4000 bytes with a PTS of 187200.
        emhwlib_info info = {1, pts * 2, 0};
        rmlibplay_statistics_notify_send(pHandle, bytes - *pLastByteCount, &info, 90000, device);
        *pLastByteCount = bytes;
    }
    *pLastPts = static_cast<RMint64>(pts);
    return RM_OK;
}

RMstatus basic_action_pause(struct RMLibPlayHandle* pHandle, RMuint32 mask)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    RMstatus st = RM_OK;
    const char* notice = nullptr;
    // The devices are paused in the order demux, clock, video with its subpictures, audio. Each
    // step needs the earlier ones to have succeeded, and a failure does not resume those already
    // paused.
    if ((mask & RMLibPlay_device_demux) != 0 && pHandle->pDemuxSource != nullptr) {
        st = DCCPauseDemuxTask(static_cast<DCCDemuxTask*>(pHandle->pDemuxSource->source));
        notice = "Cannot pause demux\n";
    }
    if (st == RM_OK && (mask & RMLibPlay_device_stc) != 0) {
        st = rmlibplay_stc_pause(pHandle);
        notice = "Cannot stop stc\n";
    }
    if (st == RM_OK && (mask & RMLibPlay_device_video) != 0) {
        const RMFPPlaybackOptions& o = pHandle->playback_options;
        // Subpictures have no mask bit of their own here. They follow the video bit, and are
        // paused before the video decoder if a DVD subpicture stream is enabled, sent and playing.
        if (o.enable_spu && o.send_spu && pHandle->pSPUSource != nullptr &&
            t->current_playing_subs_type == RMLibPlaySPUCodec_DVD) {
            st = DCCPauseSPUSource(pHandle->pSPUSource->source);
            notice = "Cannot pause spu decoder\n";
        }
        if (st == RM_OK && pHandle->pVideoSource != nullptr) {
            st = DCCPauseVideoSource(pHandle->pVideoSource->source);
            notice = "Cannot pause video decoder\n";
        }
    }
    if (st == RM_OK && (mask & RMLibPlay_device_audio) != 0 && pHandle->pMultipleAudioSource != nullptr) {
        st = DCCPauseMultipleAudioSource(pHandle->pMultipleAudioSource->source);
        notice = "Cannot pause multiple audio decoder\n";
    }
    if (st != RM_OK) {
        // The notice is set right after each pause call and later steps are skipped on failure, so
        // it names the step that failed.
        RMNOTIFY(nullptr, st, "%s", notice);
        RMNOTIFY(nullptr, st, "Pause\n");
        return fail_action(pHandle, st);
    }
    if (mask == kAllButSpu) t->stopped = 1;
    return RM_OK;
}

RMstatus basic_action_seek(struct RMLibPlayHandle* pHandle, RMuint32 type, RMuint32 target, RMuint32 accurate)
{
    demux_context* dc = tarvo_demux_context(pHandle);
    tarvovideo_context* t = tarvo_context(pHandle);
    // The statistics restart because a PTS from before the seek cannot be compared with one after
    // it. Zero is also what notify_new_pts takes as no earlier PTS.
    t->LastDemuxedAPTS = t->LastDemuxedVPTS = 0;
    t->LastAudioByteCount = t->LastVideoByteCount = 0;
    rmlibplay_statistics_reset(pHandle);
    bool linear = pHandle->playback_options.linear_mode;
    RMLibPlaySeek seek = {0, 0};  // type: 0 time in ms, 1 PTS, 2 percentage, 4 forward
    switch (type) {
    case RMLibPlay_seek_to_last_decoded_unit:
        // In linear mode this type and the seek to STC succeed without doing anything, while the
        // other types return RM_ERROR. The result is returned as it is, without ending the run.
        return linear ? RM_OK : rmlibplay_demux_common_seek_in_file_to_last_decoded_unit(pHandle, 0, accurate);
    case RMLibPlay_seek_to_stc: {
        if (linear) return RM_OK;
        RMint64 stc = 0;
        // The clock is read in 90000 units because the value is passed on as a PTS, seek type 1.
        DCCSTCGetTime(rmlibplay_stc_of(pHandle), &stc, 90000);
        seek = {1, static_cast<RMuint64>(stc)};
        break;
    }
    case RMLibPlay_seek_to_time:
        if (linear) return RM_ERROR;
        seek = {0, target};
        break;
    case RMLibPlay_seek_to_percentage:
        if (linear) return RM_ERROR;
        seek = {2, target};
        break;
    case RMLibPlay_seek_to_zero: {
        if (linear) return RM_ERROR;
        pHandle->statistics.data_read = 0;
        seek = {0, 0};
        RMstatus st = rmlibplay_demux_common_seek_in_file(pHandle, &seek, accurate);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Seek failed\n");
            // Every failure ends the run here, even RM_PARAMETER_OUT_OF_RANGE, which the common
            // tail below hands back to the caller. That is why this case makes its own call.
            return fail_action(pHandle, st);
        }
        return RM_OK;
    }
    case RMLibPlay_seek_forward: {
        if (linear) return RM_ERROR;
        dc->wait_for_eos = 0;
        RMint64 ms = 0;
        DCCSTCGetTime(rmlibplay_stc_of(pHandle), &ms, 1000);
        // The target is a distance, not a position: at 10000 ms a target of 5000 asks for 15000.
        seek = {4, static_cast<RMuint64>(ms + target)};
        break;
    }
    default:
        return RM_ERROR;
    }
    // A forward seek keeps the count of data read; the other types that reach this point start it
    // again from 0.
    if (type != RMLibPlay_seek_forward) pHandle->statistics.data_read = 0;
    RMstatus st = rmlibplay_demux_common_seek_in_file(pHandle, &seek, accurate);
    // An out-of-range target is reported to the caller and the run goes on; any other failure ends
    // it.
    if (st == RM_OK || st == RM_PARAMETER_OUT_OF_RANGE) return st;
    return fail_action(pHandle, st);
}

RMstatus basic_action_set_stc_speed(struct RMLibPlayHandle* pHandle, RMint32 N, RMuint32 M)
{
    if (pHandle->playback_options.stc_compensation) return RM_OK;  // the compensation owns the clock's speed
    RMstatus st = rmlibplay_stc_set_speed(pHandle, N, M);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, RM_ERROR, "STC speed change failed\n");
        return fail_action(pHandle, st);
    }
    tarvovideo_context* t = tarvo_context(pHandle);
    demux_context* dc = tarvo_demux_context(pHandle);
    // The speed is stored after the clock has accepted it, so a refused change leaves the old
    // value in place.
    t->speed = {N, M};
    RMint64 n = N, m = M;
    // True for speeds of 0 or below, at least 2.01, or at most 0.49. Speed 2/1 is inside (200 <
    // 201) and so is 1/2 (98 < 100), while 3/1 is outside. The products are 64-bit to avoid
    // overflow.
    bool outside = n <= 0 || 100 * n >= 201 * m || 49 * m >= 100 * n;
    if (outside && dc->wait_for_eos && pHandle->playback_options.send_video) dc->wait_for_eos = 0;
    // Ordinary play ends here. The M == 0 test also guards the division that follows.
    if (!(dc->iframe_forward || dc->iframe_backward) || !pHandle->playback_options.liteindex_enable || M == 0) {
        return RM_OK;
    }
    // I-frame play over the lite index: the PCR jumps by the trick factor.
    RMint64 speed = (N < 0 ? -n : n) / m;
    // The speed is an absolute whole number, as the division drops the fraction. A trick factor of
    // 4 at speed 8/1 gives 900 * 4 * 8 = 28800, in 90000 units.
    RMDemuxTaskPcrDiscontinuity disc = {
        static_cast<RMuint32>(900 * static_cast<RMint64>(pHandle->playback_options.liteindex_trickfactor) * speed),
        90000};
    // The module of the open demux task is preferred; the id kept in the demux context serves when
    // there is no demux source.
    RMuint32 module = pHandle->pDemuxSource != nullptr
                          ? DCCGetDemuxTaskModuleId(static_cast<DCCDemuxTask*>(pHandle->pDemuxSource->source))
                          : dc->demux_module_ID;
    return RUASetProperty(pHandle->pRUA, module, RMDemuxTaskPropertyID_PcrDiscontinuity, &disc, sizeof disc, 0);
}

RMstatus basic_action_apply_delay_to_outputs(struct RMLibPlayHandle* pHandle, RMint32 videoMs, RMint32 audioMs)
{
    RMSTC* stc = rmlibplay_stc_of(pHandle);
    // Both delays are in milliseconds, hence the scale of 1000. If the video offset fails, the
    // audio one is left unchanged and the error returned without ending the run.
    RMstatus st = DCCSTCSetVideoOffset(stc, videoMs, 1000);
    if (st == RM_OK) st = DCCSTCSetAudioOffset(stc, audioMs, 1000);
    return st;
}

RMstatus basic_action_debug(struct RMLibPlayHandle* pHandle, RMint32 /*type*/, RMint32 /*parameter*/)
{
    RMuint64 played = 0;
    RMLibPlayGetPlaybackTime(pHandle, &played);
    tarvo_demux_context(pHandle)->analyze = kAnalyzeStateInit;
    tarvovideo_context* t = tarvo_context(pHandle);
    // Each call flips the switch, so a second call turns it off again. The analyze state above is
    // reset in both directions.
    t->analyze_stream = !t->analyze_stream;
    return RM_OK;
}

RMstatus basic_action_resync_stc_to_last_decoded_access_unit(struct RMLibPlayHandle* pHandle)
{
    // During an accurate seek the clock is left alone and the action still reports success.
    if (pHandle->accurate_seek_state == RMLibPlayAccurateSeek_state_disable) {
        rmlibplay_demux_common_sync_timer_with_decoder_pts(pHandle);
    }
    return RM_OK;
}

RMstatus basic_action_fast_audio_recovery(struct RMLibPlayHandle* pHandle)
{
    RMstatus st = rmlibplay_demux_common_seek_in_file_to_last_decoded_unit(
        pHandle, 1, tarvo_demux_context(pHandle)->accurate_seek_option);
    // A pending seek counts as success here. Other failures reach the caller without setting the
    // cleanup goto.
    return st == RM_PENDING ? RM_OK : st;
}

RMstatus basic_action_change_subs_parameters(struct RMLibPlayHandle* pHandle, struct RMFPSubsParams* pParams)
{
    rmlibplay_subtitles_update_parameters(pHandle, pParams);
    return RM_OK;
}

RMstatus basic_action_change_audio_pitch(struct RMLibPlayHandle* pHandle, RMint32 pitch)
{
    return rmlibplay_internal_set_audio_pitch(pHandle, pitch);
}

RMstatus basic_action_print_information(struct RMLibPlayHandle* pHandle, RMint32 type, RMint32 parameter)
{
    rmlibplay_demux_common_print_playing_info(pHandle, type, parameter);
    RMuint32 system = pHandle->demux_options.system_type;
    // The PAT and PMT are printed for the two transport stream types; other systems get the
    // playing information alone.
    if (system == RM_SYSTEM_MPEG2_TRANSPORT || system == RM_SYSTEM_MPEG2_TRANSPORT_192) {
        tarvovideo_context* t = tarvo_context(pHandle);
        print_pat(&t->pat_info);
        print_pmt(&t->pmt_info);
    }
    return RM_OK;
}

RMstatus basic_action_print_teletext(struct RMLibPlayHandle* pHandle, RMint32 magazine, RMint32 page)
{
    if (pHandle->pTTXSource == nullptr) return RM_OK;
    RMint64 stc = 0;
    rmlibplay_stc_get_time(pHandle, &stc, 90000);
    // Magazine 1, page 23 is remembered, as is the special pair 10 and 0; magazine 9 is not. The
    // refresh below still receives the requested numbers, even if they were not stored.
    if (pHandle->demux_options.TeletextMode == kTeletextShowInOSD &&
        ((magazine < 8 && page < 100) || (magazine == 10 && page == 0))) {
        pHandle->current_txt_page.magazine = static_cast<RMuint32>(magazine);
        pHandle->current_txt_page.page = static_cast<RMuint32>(page);
    }
    if (pHandle->profile.rmlibplay_teletext_refresh == nullptr) return RM_OK;
    RMstatus st = pHandle->profile.rmlibplay_teletext_refresh(pHandle->callback_context, pHandle->pTTXSource, magazine,
                                                              page, stc);
    if (st != RM_OK) RMNOTIFY(nullptr, st, "rmlibplay_teletext_refresh\n");
    return st;
}

RMstatus basic_action_demux_iframe(struct RMLibPlayHandle* pHandle, RMint32 N, RMuint32 /*M*/)
{
    // Everything is stopped before the index is moved and the direction flags change; if that
    // fails, the run ends with the old direction still set.
    RMstatus st = Stop(pHandle, RMLibPlay_device_all, DCCStopMode_LastFrame, 1, 1);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "Stop\n");
        return fail_action(pHandle, st);
    }
    demux_context* dc = tarvo_demux_context(pHandle);
    if (dc->use_index) {
        // Trick play starts at the picture on screen.
        RMuint32 surface = dc->video_module_ID;
        RMuint64 pts45 = 0;
        st = RUAExchangeProperty(pHandle->pRUA, DisplayBlock, RMDisplayBlockPropertyID_SurfaceCurrentDisplayPTS,
                                 &surface, sizeof surface, &pts45, sizeof pts45);
        if (st == RM_OK) {
            RMint64 position = 0;
            RMGetCurrentPositionOfFile(pHandle->file, &position);
            auto* index = static_cast<RMMpegSystemIndex*>(dc->index_handle);
            // The display PTS is doubled for the index, so 45000 becomes 90000, and the file
            // position goes with it. A failed index seek is logged and trick play goes on.
            RMstatus seek = RMMpegSystemIndex_seek(index, pts45 * 2, static_cast<RMuint64>(position));
            if (seek != RM_OK) RMNOTIFY(nullptr, seek, "Unable to seek to stc %lld\n", (long long)(pts45 * 2));
        } else if (st != RM_PENDING) {
            RMNOTIFY(nullptr, st, "Cannot get current display pts\n");
            return st;
        }
    }
    // The action slot carries the trick speed: a negative one plays backward.
    bool backward = N < 0;
    // Exactly one of the two flags is set: N = -8 plays backward, N = 0 or 8 forward.
    // basic_action_set_stc_speed reads them to decide whether to send the PCR jump, so this action
    // has to come first for that.
    dc->iframe_backward = backward;
    dc->iframe_forward = !backward;
    if (pHandle->pLiteIndexHandle != nullptr) RMLiteIndex_init_trickmode(pHandle->pLiteIndexHandle, dc->iframe_forward);
    // After a pending display query this still returns RM_PENDING, although the direction has been
    // set.
    return st;
}
