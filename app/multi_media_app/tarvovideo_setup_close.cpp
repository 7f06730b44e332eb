// Network video plug-in: the forced PIDs of the options and the release of
// what the set-up opened (close_resources).
#include <cstring>
#include <initializer_list>

#include "app/multi_media_app/tarvovideo_play.h"
#include "app/multi_media_app/tarvovideo_setup.h"

namespace {

// Turns the PIDs given as options into demultiplexer entries, and takes the whole playback apart
// at its end. On the way in, the first failure ends the work: a forced PID gets its entry, is made
// the active one for its type (the custom PID aside), and the outputs are handled once the entries
// exist. On the way out, a failure is reported and the release goes on, with the status of the
// larger steps kept for the caller. Both halves share the tables of the context behind the play
// handle, where a null handle or a zeroed slot means nothing is open.
RMstatus notice(RMstatus st, const char* text)
{
    RMNOTIFY(nullptr, st, "%s", text);
    return st;
}

// The entry is created before the PID is made active for its type; when creation fails, the active
// PID stays as it was. A null codec, as passed for PCR and teletext, leaves the codec part of the
// profile zeroed.
RMstatus forced_pid(RMLibPlayHandle* h, RMuint32 type, RMuint32 pid, const RMlibplay_codec_profile* codec)
{
    RMlibplay_pid_profile p = {};
    p.type = type;
    p.pid = static_cast<RMuint16>(pid);
    if (codec != nullptr) p.profile = *codec;
    RMstatus st = create_pid(h, &p, true);
    if (st != RM_OK) return st;
    return set_active_decoder_pid(h, type, pid);
}

// Looks the stream type up in the library and copies just the part that fits the kind found. The
// target is written on success alone, and a kind other than video or audio gives a blank profile
// with RM_OK.
RMstatus codec_of(RMLibPlayHandle* h, RMuint32 streamType, RMlibplay_codec_profile* codec)
{
    RMLibPlayStreamProfile sp = {};
    RMstatus st = rmlibplay_demux_common_get_profile_from_stream_type(h, streamType, 0, 0, &sp, 0);
    if (st != RM_OK) return st;
    *codec = RMlibplay_codec_profile{};
    if (sp.kind == DCCStreamKind_video) codec->video = sp.video;
    if (sp.kind == DCCStreamKind_audio) codec->audio = sp.audio;
    return RM_OK;
}

// The custom PID filter of the options: made in the library from the
// custom row of the PID output table (with the section filter of the row's
// section type, when the section table has one), then the PID entry.
RMstatus custom_pid(RMLibPlayHandle* h)
{
    tarvovideo_context* t = tarvo_context(h);
    const RMlibplay_pid_output_entry_parameters* row = nullptr;
    for (auto& r : RMlibplay_pid_output_parameters1) {
        if (r.type == RMFP_pid_type_custom) row = &r;
    }
    if (row == nullptr) {
        RMNOTIFY(nullptr, RM_ERROR, "Unable to find parameters for output of type [%s]", "Custom");
        return RM_ERROR;
    }
    const RMlibplay_section_entry_parameters* section = nullptr;
    for (auto& r : RMlibplay_section_parameters1) {
        if (r.type == row->section_type) section = &r;
    }
    RMlibplay_custom_pid_handle* f = nullptr;
    // The free slot is looked for before the library makes the filter, so a full list fails with
    // nothing created yet.
    for (auto& c : t->custom_pid_filter_list) {
        if (!c.used) {
            f = &c;
            break;
        }
    }
    if (f == nullptr) return RM_ERROR;
    RMFPCustomPIDParameters c = {};
    c.PID = static_cast<RMuint16>(h->demux_options.custom_pid);
    c.data_type = row->data_type;
    c.callback = row->callback;
    c.pCallbackContext = h;
    c.buffer_count = row->buffer_count;
    c.buffer_size_log2 = row->buffer_size_log2;
    c.partial_read = row->partial_read;
    c.threshold = row->threshold;
    c.pts_count = row->pts_count;
    c.inband_count = row->inband_count;
    c.receive_data_type = row->receive_data_type;
    c.receive_mode = row->receive_mode;
    RMuint32 index = 0;
    RMstatus st = RMLibPlayCreateCustomPIDFilter(h, &c, &index);
    if (st == RM_OK && section != nullptr) st = RMLibPlayAddCustomPIDFilterSection(h, index, &section->section_entry);
    if (st != RM_OK) return st;
    // The slot is taken only after the filter, and its section if there is one, were accepted; an
    // earlier failure leaves it free for another try.
    f->parameters = c;
    f->used = true;
    f->created = false;
    RMlibplay_pid_profile p = {};
    p.type = RMFP_pid_type_custom;
    p.pid = c.PID;
    return create_pid(h, &p, true);
}

template <typename Entry, size_t N>
void clear_slots_with(Entry (&entries)[N], const void* handle)
{
    // One entry can sit in several slots of the table. Clearing each slot that holds it means the
    // caller's loop meets null there and does not close the same entry twice.
    for (auto& e : entries) {
        if (e.handle == handle) memset(&e, 0, sizeof e);
    }
}

void close_tables(RMLibPlayHandle* h)
{
    tarvovideo_context* t = tarvo_context(h);
    for (auto& e : t->pid_handle_list) {
        if (e.handle == nullptr) continue;
        // The handle is copied first because the clearing below zeroes e as well.
        DCCDemuxTaskPidEntry* entry = e.handle;
        RMstatus st = DCCClosePidEntry(entry);
        if (st != RM_OK) notice(st, "DCCClosePidEntry\n");
        clear_slots_with(t->pid_handle_list, entry);
    }
    // With the PID table empty, the remembered PMT slot is set to a value beyond any index of the
    // table.
    t->position_of_pmt_pid_in_pid_handle_list = 0xFFFFFFFFu;
    if (t->pDCCTSOutEntry != nullptr) {
        RMstatus st = DCCCloseTSOut(t->pDCCTSOutEntry);
        if (st != RM_OK) notice(st, "DCCCloseTSOut\n");
        t->pDCCTSOutEntry = nullptr;
    }
    for (auto& e : t->pes_handle_list) {
        if (e.handle == nullptr) continue;
        RMstatus st = DCCClosePesEntry(static_cast<DCCDemuxTaskPesEntry*>(e.handle));
        if (st != RM_OK) notice(st, "DCCClosePesEntry\n");
        memset(&e, 0, sizeof e);
    }
    // Closes up to four demultiplexer outputs of one slot. The handles are not nulled here; the
    // callers zero the whole slot right after, even when a close failed.
    auto close_outputs = [h](DCCDemuxOutput*(&handles)[4]) {
        for (auto*& dmx : handles) {
            if (dmx == nullptr) continue;
            RMstatus st = rmlibplay_demux_common_close_demux_output(h, dmx);
            if (st != RM_OK) notice(st, "rmlibplay_demux_common_close_demux_output\n");
        }
    };
    // Outputs go after the PID and PES entries that feed them, and before the section entries.
    for (auto& o : t->pid_output_handle_list) {
        close_outputs(o.handle);
        memset(&o, 0, sizeof o);
    }
    for (auto& o : t->pes_output_handle_list) {
        close_outputs(o.handle);
        memset(&o, 0, sizeof o);
    }
    for (auto& s : t->section_handle_list) {
        if (s.handle == nullptr) continue;
        RMstatus st = DCCCloseSectionEntry(s.handle);
        if (st != RM_OK) notice(st, "DCCCloseSectionEntry\n");
        memset(&s, 0, sizeof s);
    }
}

// Each decoder is closed whatever became of the one before, and no status goes back to the caller.
// Captions are closed ahead of the video decoder, the order close_pes_output keeps too.
void close_decoders(RMLibPlayHandle* h)
{
    RMstatus st = rmlibplay_demux_common_close_audio_decoder(h);
    if (st != RM_OK) notice(st, "rmlibplay_demux_common_close_audio_decoder\n");
    if (h->playback_options.enable_spu) {
        // The close call needs the subtitle type now playing, which the stream switch keeps up to
        // date in the context.
        st = rmlibplay_demux_common_close_spu_decoder(h, tarvo_context(h)->current_playing_subs_type);
        if (st != RM_OK) notice(st, "rmlibplay_demux_common_close_spu_decoder\n");
    }
    st = rmlibplay_demux_common_close_close_caption(h);
    if (st != RM_OK) notice(st, "rmlibplay_demux_common_close_close_caption\n");
    st = rmlibplay_demux_common_close_teletext_decoder(h);
    if (st != RM_OK) notice(st, "rmlibplay_demux_common_close_teletext_decoder\n");
    st = rmlibplay_demux_common_close_video_decoder(h);
    if (st != RM_OK) notice(st, "rmlibplay_demux_common_close_video_decoder\n");
}

// The index creators before their indexes, the lite index before the
// index it steps through; each handle is cleared.
void close_indexes(RMLibPlayHandle* h)
{
    demux_context* d = tarvo_demux_context(h);
    // The loop runs over the addresses of the handles, so that the fields in the context
    // themselves become null and a further call skips them.
    for (void** creator : {&d->index2create_creator_handle, &d->tsdump_index_creator_handle}) {
        if (*creator == nullptr) continue;
        RMstatus st = RMMpegSystemIndexCreator_close(static_cast<RMMpegSystemIndexCreator*>(*creator));
        if (st != RM_OK) notice(st, "RMMpegSystemIndexCreator_close\n");
        *creator = nullptr;
    }
    if (h->pLiteIndexHandle != nullptr) {
        RMstatus st = RMLiteIndex_close(h->pLiteIndexHandle);
        if (st != RM_OK) notice(st, "RMLiteIndex_close\n");
        h->pLiteIndexHandle = nullptr;
    }
    for (void** index : {&d->index2create_handle, &d->index_handle}) {
        if (*index == nullptr) continue;
        RMstatus st = RMMpegSystemIndex_close(static_cast<RMMpegSystemIndex*>(*index));
        if (st != RM_OK) notice(st, "RMMpegSystemIndex_close\n");
        *index = nullptr;
    }
}

}  // namespace

// Makes the PIDs that are both forced by the options and asked for in pidMask. It stops at the
// first failure and leaves the entries made so far in the table, where close_resources finds them.
RMstatus create_pids_forced_by_command_line(struct RMLibPlayHandle* pHandle, RMuint32 pidMask)
{
    RMLibPlayHandle* h = pHandle;
    demux_context* d = tarvo_demux_context(h);
    const RMFPDemuxOptions& dm = h->demux_options;
    // The bits are 0x4 video, 0x8 audio, 0x10 subpictures, 0x20 teletext, 0x40 PCR and 0x100
    // custom. With 0x4C forced and a pidMask of 0xC the result is 0xC: video and audio are made,
    // the PCR is not.
    RMuint32 mask = d->forced_pids_mask & pidMask;
    RMstatus st = RM_OK;
    if ((mask & 0x4) != 0) {
        if (h->video_options.vcodec == 0) return notice(RM_ERROR, "Video codec missing for forced PID\n");
        RMlibplay_codec_profile codec;
        st = codec_of(h, STREAM_TYPE_MPEG2_VIDEO, &codec);
        if (st == RM_OK) st = forced_pid(h, RMFP_pid_type_video, dm.video_pid, &codec);
        if (st != RM_OK) return st;
    }
    if ((mask & 0x8) != 0) {
        if (h->audio_options.Codec == 0) return notice(RM_ERROR, "Audio codec missing for forced PID\n");
        RMlibplay_codec_profile codec;
        st = codec_of(h, STREAM_TYPE_MPEG2_AUDIO, &codec);
        if (st == RM_OK) st = forced_pid(h, RMFP_pid_type_audio, dm.audio_pid, &codec);
        if (st != RM_OK) return st;
    }
    // A subpicture PID is skipped without an error when subpictures are disabled. Its codec is
    // fixed to DVB, with no lookup by stream type.
    if ((mask & 0x10) != 0 && h->playback_options.enable_spu) {
        RMlibplay_codec_profile codec = {};
        codec.spu.Codec = RMLibPlaySPUCodec_DVB;
        st = forced_pid(h, RMFP_pid_type_subpictures, dm.spu_pid, &codec);
        if (st != RM_OK) return st;
    }
    if ((mask & 0x40) != 0) {
        st = forced_pid(h, RMFP_pid_type_pcr, dm.pcr_pid, nullptr);
        if (st != RM_OK) return st;
        // The property is written from a 16-bit variable, and its size is passed along, so the
        // 32-bit option is narrowed first.
        RMuint16 pcr = static_cast<RMuint16>(dm.pcr_pid);
        DCCDemuxTask* task = h->pDemuxSource != nullptr ? static_cast<DCCDemuxTask*>(h->pDemuxSource->source) : nullptr;
        st = RUASetProperty(h->pRUA, DCCGetDemuxTaskModuleId(task), RMDemuxTaskPropertyID_PidBankPCRPid, &pcr,
                            sizeof pcr, 0);
        if (st != RM_OK) return st;
    }
    if ((mask & 0x20) != 0 && dm.TeletextMode != RMFPTeletextMode_Disabled) {
        st = forced_pid(h, RMFP_pid_type_ttx, dm.ttx_pid, nullptr);
        if (st != RM_OK) return st;
    }
    if ((mask & 0x100) != 0) {
        st = custom_pid(h);
        if (st != RM_OK) return st;
    }
    st = manage_pids_outputs(h, d->forced_pids_mask, nullptr, 0);
    if (st != RM_OK) notice(st, "create_pid\n");
    return st;
}

// Runs through the whole release even when steps fail. When several of the steps that set the
// result fail, the last one decides it; failures in the tables, decoders and indexes show up as
// notices alone.
RMstatus close_resources(struct RMLibPlayHandle* pHandle)
{
    RMLibPlayHandle* h = pHandle;
    demux_context* d = tarvo_demux_context(h);
    // The devices are stopped before their entries and decoders are taken away; a failing Stop is
    // remembered but does not hold up the release.
    RMstatus result = Stop(h, TARVO_DEVICES_ALL_BUT_SPU, DCCStopMode_BlackFrame, false, true);
    if (result != RM_OK) notice(result, "Stop\n");

    close_tables(h);
    close_decoders(h);

    // The STC and then the demultiplexer task go after the tables and decoders, since the entries
    // closed above were opened on that task.
    RMstatus st = rmlibplay_demux_common_close_stc(h);
    if (st != RM_OK) result = notice(st, "rmlibplay_demux_common_close_stc\n");
    st = rmlibplay_demux_common_close_demux_task(h);
    if (st != RM_OK) result = notice(st, "rmlibplay_demux_common_close_demux_task\n");

    if (h->pDMA != nullptr) {
        // The buffer belongs to the pool and has to be given back before the pool itself is
        // released.
        if (d->buf != nullptr) {
            RUAReleaseBuffer(h->pDMA, d->buf);
            d->buf = nullptr;
        }
        if (h->profile.rmlibplay_release_dmapool == nullptr) {
            result = notice(RM_FATALINVALIDPOINTER, "rmlibplay_release_dmapool failed\n");
        } else if (h->profile.rmlibplay_release_dmapool(h->callback_context, h->pDMA) != RM_OK) {
            // The callback's own status is not passed on; any failure becomes status 1.
            notice(static_cast<RMstatus>(1), "rmlibplay_release_dmapool failed\n");
            result = static_cast<RMstatus>(1);
        }
        // Cleared even when the release failed, so a second call does not try the same pool again.
        h->pDMA = nullptr;
    }
    close_indexes(h);
    return result;
}
