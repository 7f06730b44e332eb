// Video plug-in: switching the video, audio and subpicture streams while a
// playback runs, and the PES table of program streams.
#include <cstring>

#include "app/multi_media_app/tarvovideo_play.h"

namespace {

// Changes which video, audio or subpicture stream is decoded without ending the run, and keeps the
// table of PES entries that program streams need. A switch stops the devices concerned, redirects
// the demultiplexer, restarts and then reports the new stream. Transport streams are redirected by
// making another PID active, while audio and DVD subpictures of program streams get their PES
// entry deleted and made anew. Failures of device or PID steps also set the caller's exit word so
// that the run goes to cleanup; others just return their status. The entry and output tables in
// the context are shared by all these paths.
constexpr RMuint32 kSwitchAudio = 0x8000, kSwitchSpu = 0x10000;
// Stream numbers from here on mean text subtitles: 100002 selects text subtitle index 2.
constexpr RMint32 kTextSubsBase = 100000;

RMstatus notice(RMstatus st, const char* text)
{
    RMNOTIFY(nullptr, st, "%s", text);
    return st;
}

// A failing step that ends the run.
RMstatus fail(RMstatus st, const char* text, RMuint32* pExit)
{
    notice(st, text);
    *pExit = RMProcess_key_goto_cleanup;
    return st;
}

// SPI and multicast input cannot be repositioned like a file, so the recovery by seeking and Init
// is ruled out for them.
bool linear_input(RMLibPlayHandle* h)
{
    return h->demux_options.spi || h->demux_options.multicast_count > 0;
}

bool fast_recovery(RMLibPlayHandle* h)
{
    return h->playback_options.fast_audio_recovery && !linear_input(h);
}

// Restarts the devices after a switch: the Init command with fast audio
// recovery on file input, else Play.
RMstatus restart(RMLibPlayHandle* h, RMuint32 devices, RMuint32* pExit)
{
    const RMFPPlaybackOptions& p = h->playback_options;
    // The seek goes back to the last decoded unit before anything restarts, so that data read
    // ahead for the old stream is read again for the new one.
    if (p.fast_audio_recovery && !p.linear_mode) {
        rmlibplay_demux_common_seek_in_file_to_last_decoded_unit(h, 1, p.accurate_seek);
    }
    if (fast_recovery(h)) {
        // The Init command restarts playback as a whole and takes no notice of the devices
        // argument. That is why the callers stop everything but the subpictures when fast recovery
        // applies. The speed is carried over from the context.
        RMFPPlaybackCommand init = {};
        init.command = RMLibPlay_command_type_Init;
        init.speed = tarvo_context(h)->speed;
        process_key(h, &init, 0, 0);
        return RM_OK;
    }
    RMstatus st = Play(h, devices, DCCVideoPlayFwd);
    if (st != RM_OK) return fail(st, "Play\n", pExit);
    return RM_OK;
}

// Common end of the three switches. The which bit is 1 for video, 2 for audio and 4 for
// subpictures. A wait for the end of the stream that was pending is dropped, because the restarted
// devices have data to play again.
RMstatus finish(RMLibPlayHandle* h, RMuint32 which, RMint32 stream)
{
    rmliplay_internal_notify_streams_properties(h, which, stream);
    tarvo_demux_context(h)->wait_for_eos = false;
    return RM_OK;
}

void notify_commands(RMLibPlayHandle* h)
{
    if (h->profile.notify_available_commands != nullptr) {
        h->profile.notify_available_commands(h->callback_context, h->command_mask);
    }
}

// Copies just the part that matches the kind found; for another kind the profile stays as the
// caller prepared it.
void profile_from(RMlibplay_pes_profile* p, const RMLibPlayStreamProfile& sp)
{
    if (sp.kind == DCCStreamKind_video) p->profile.video = sp.video;
    if (sp.kind == DCCStreamKind_audio) p->profile.audio = sp.audio;
    if (sp.kind == DCCStreamKind_subpictures) p->profile.spu = sp.spu;
}

// Fills the codec part of the profile from its stream and substream ids, which the caller must
// have set. On failure the profile is left untouched.
RMstatus profile_from_stream_id(RMLibPlayHandle* h, RMlibplay_pes_profile* p, bool fromStreamInfo, const RMascii** name)
{
    RMLibPlayStreamProfile sp = {};
    RMstatus st =
        rmlibplay_demux_common_get_profile_from_stream_id(h, p->stream_id, p->substream_id, fromStreamInfo, &sp, name);
    if (st == RM_OK) profile_from(p, sp);
    return st;
}

// The output an entry of another type also lists is shared.
bool shared_output(tarvovideo_context* t, const RMlibplay_pes_handle& self, const RMlibplay_pes_output_handle* o)
{
    for (auto& e : t->pes_handle_list) {
        // Entries of the same type do not count as sharing, so an output listed by two audio
        // entries is closed along with the first of them.
        if (&e == &self || e.handle == nullptr || e.type == self.type) continue;
        for (auto* other : e.output_handle_list) {
            if (other == o) return true;
        }
    }
    return false;
}

// Closes the demultiplexer outputs first, then the decoders they fed, and frees the slot last. It
// returns at the first failure with the slot still filled; outputs already closed are null by
// then, so another call carries on with the rest.
RMstatus close_pes_output(RMLibPlayHandle* h, RMlibplay_pes_output_handle* o)
{
    for (auto*& dmx : o->handle) {
        if (dmx == nullptr) continue;
        RMstatus st = rmlibplay_demux_common_close_demux_output(h, dmx);
        if (st != RM_OK) return notice(st, "rmlibplay_demux_common_close_demux_output\n");
        dmx = nullptr;
    }
    if (o->profile.pes_profile.type == RMlibplay_pes_type_video) {
        RMstatus st;
        // A video output takes the DVD subpicture decoder and the captions down with it, both
        // ahead of the video decoder.
        if (h->playback_options.enable_spu) {
            st = rmlibplay_demux_common_close_spu_decoder(h, RMLibPlaySPUCodec_DVD);
            if (st != RM_OK) return notice(st, "rmlibplay_demux_common_close_spu_decoder\n");
        }
        st = rmlibplay_demux_common_close_close_caption(h);
        if (st != RM_OK) return notice(st, "Unable to close closed caption, quitting...\n");
        st = rmlibplay_demux_common_close_video_decoder(h);
        if (st != RM_OK) return notice(st, "rmlibplay_demux_common_close_video_decoder\n");
    } else if (o->profile.pes_profile.type == RMlibplay_pes_type_audio) {
        RMstatus st = rmlibplay_demux_common_close_audio_decoder(h);
        if (st != RM_OK) return notice(st, "rmlibplay_demux_common_close_audio_decoder\n");
    }
    memset(o, 0, sizeof *o);
    return RM_OK;
}

// Gives the bit that delete_pes_related_tables compares with its mask. A mask of 7 covers video,
// audio and subpictures and leaves entries of other types (8) alone.
RMuint32 pes_mask_of(RMuint32 type)
{
    switch (type) {
    case RMlibplay_pes_type_video:
        return 1;
    case RMlibplay_pes_type_audio:
        return 2;
    case RMlibplay_pes_type_subpictures:
        return 4;
    default:
        return 8;
    }
}

// The decoder format the stream information gives a PCM or AAC entry.
RMstatus stream_format(const RMLibPlayStreamEntry& e, RMLibPlayAudioProfile* a)
{
    a->SubCodec = e.SubCodec;
    if (e.Codec == AudioDecoder_Codec_AAC) a->AACInputFormat = e.SubCodec;
    // Codecs other than PCM need no more than the subcodec. For PCM the subcodec picks the part of
    // the profile to fill: 0 plain PCM, 1 and 3 LPCM, 2 DVD-Audio, where group 1 alone is set.
    if (e.Codec != AudioDecoder_Codec_PCM) return RM_OK;
    if (e.Channels > 1) return RM_ERROR;  // channel assignment code: 0 or 1
    switch (e.SubCodec) {
    case 0:
        a->PCM.ChannelAssign = e.Channels;
        a->PCM.BitsPerSample = e.BitsPerSample;
        a->PCM.SamplingFrequency = e.SampleRate;
        a->PCM.MsbFirst = false;
        a->PCM.SignedPCM = true;
        return RM_OK;
    case 1:
    case 3:
        a->LPCM.ChannelAssign = e.Channels;
        a->LPCM.BitsPerSample = e.BitsPerSample;
        a->LPCM.SamplingFrequency = e.SampleRate;
        return RM_OK;
    case 2:
        a->DVDA.ChannelAssign = e.Channels;
        a->DVDA.BitsPerSampleGroup1 = e.BitsPerSample;
        a->DVDA.SamplingFrequencyGroup1 = e.SampleRate;
        return RM_OK;
    default:
        RMNOTIFY(nullptr, RM_ERROR, "Invalid subcodec %lu!\n", static_cast<unsigned long>(e.SubCodec));
        return RM_ERROR;
    }
}

}  // namespace

// For a transport stream the number is the video PID, and mask 0x4 limits the output work to
// video. A failure at any step ends the run through *pExit.
RMstatus switch_video(struct RMLibPlayHandle* pHandle, RMint32 stream, RMuint32* pExit)
{
    // Must match restart: its Init path starts everything again, its Play path the video device
    // alone.
    RMuint32 devices = fast_recovery(pHandle) ? TARVO_DEVICES_ALL_BUT_SPU : TARVO_DEVICE_VIDEO;
    RMstatus st = Stop(pHandle, devices, DCCStopMode_LastFrame, false, true);
    if (st != RM_OK) return fail(st, "Stop\n", pExit);
    if (tarvo_is_transport_stream(pHandle)) {
        st = set_active_decoder_pid(pHandle, RMFP_pid_type_video, static_cast<RMuint32>(stream));
        if (st != RM_OK) return fail(st, "set_active_decoder_pid\n", pExit);
        st = manage_pids_outputs(pHandle, 0x4, nullptr, 0);
        if (st != RM_OK) return fail(st, "manage_pids_outputs\n", pExit);
    }
    st = restart(pHandle, TARVO_DEVICE_VIDEO, pExit);
    if (st != RM_OK) return st;
    return finish(pHandle, 1, stream);
}

// For a transport stream the number carries a PID and a priority flag; for a program stream it is
// a StreamID of the stream information, or -1 to switch audio off.
RMstatus switch_audio(struct RMLibPlayHandle* pHandle, RMint32 stream, RMuint32* pExit)
{
    RMLibPlayHandle* h = pHandle;
    bool ts = tarvo_is_transport_stream(h);
    // The whole number is compared, priority bit included, so the same PID with the other priority
    // still counts as a switch.
    if (ts && stream == h->current_stream_id.audio) return RM_OK;
    RMuint32 devices = fast_recovery(h) && (ts || stream >= 0) ? TARVO_DEVICES_ALL_BUT_SPU : TARVO_DEVICE_AUDIO;
    RMstatus st = Stop(h, devices, DCCStopMode_LastFrame, true, true);
    if (st != RM_OK) return fail(st, "Stop\n", pExit);
    if (ts) {
        // The low 13 bits are the PID and bit 30 is the priority. For 0x40000101 the PID is 0x101
        // and the priority 1.
        st = set_active_decoder_pid(h, RMFP_pid_type_audio, static_cast<RMuint32>(stream) & 0x1FFF);
        if (st != RM_OK) return fail(st, "set_active_decoder_pid\n", pExit);
        h->current_stream_id.audio = stream;
        RMuint32 priority = (static_cast<RMuint32>(stream) >> 30) & 1;
        st = manage_pids_outputs(h, 0x8, nullptr, priority);
        if (st != RM_OK) return fail(st, "manage_pids_outputs\n", pExit);
    } else {
        // The old audio entries must go first, as create_pes only adds. Mask 2 also catches the
        // multichannel extension, which has an entry of its own.
        st = delete_pes_related_tables(h, 2);
        if (st != RM_OK) return st;
        if (stream != -1) {
            RMuint32 index = 0;
            const RMLibPlayStreamInfo* si = h->pStreamInfo;
            // The StreamID is turned into a position in the audio list, which is what
            // init_audio_pes_profile expects. Without stream information the position stays 0 and
            // the codec has to come from the options.
            if (si != nullptr) {
                if (si->pAudio == nullptr || si->AudioStreamCount == 0) return RM_ERROR;
                while (index < si->AudioStreamCount && si->pAudio[index].StreamID != stream) ++index;
                if (index == si->AudioStreamCount) return RM_ERROR;
            }
            RMlibplay_pes_profile p = {};
            const RMascii* name = nullptr;
            st = init_audio_pes_profile(h, &p, index, &name);
            if (st != RM_OK) return st;
            st = create_pes(h, &p);
            if (st != RM_OK) return notice(st, "create_pes\n");
        }
        h->current_stream_id.audio = stream;
    }
    st = restart(h, TARVO_DEVICE_AUDIO, pExit);
    if (st != RM_OK) return st;
    return finish(h, 2, stream);
}

// Takes down the old subtitles of whatever sort, then sets up one of three new sorts: text,
// transport stream PID or DVD substream. With -1 nothing new is set up and the device stays
// stopped.
RMstatus switch_spu(struct RMLibPlayHandle* pHandle, RMint32 stream, RMuint32* pExit)
{
    RMLibPlayHandle* h = pHandle;
    tarvovideo_context* t = tarvo_context(h);
    if (stream == h->current_stream_id.subtitles) return RM_OK;
    // Index -1 deselects text subtitles, whether or not any were shown.
    rmlibplay_textsubtitles_select_index(h, -1);
    RMstatus st = Stop(h, TARVO_DEVICE_SPU, DCCStopMode_LastFrame, true, true);
    if (st != RM_OK) return fail(st, "Stop\n", pExit);
    st = rmlibplay_demux_common_close_spu_decoder(h, t->current_playing_subs_type);
    if (st != RM_OK) return notice(st, "rmlibplay_demux_common_close_spu_decoder\n");
    // Of the subtitle types, DVD is the one set up here with a PES entry, so the table has to be
    // cleaned for it alone.
    if (t->current_playing_subs_type == RMLibPlaySPUCodec_DVD) {
        st = delete_pes_related_tables(h, 4);
        if (st != RM_OK) return notice(st, "delete_pes_related_tables\n");
    }
    // Reset now because the old decoder is closed. The DVD branch below sets the type again, and
    // close_resources later hands it to the decoder's close call.
    t->current_playing_subs_type = RMLibPlaySPUCodec_none;
    if (stream != -1) {
        if (stream >= kTextSubsBase) {
            st = rmlibplay_textsubtitles_select_index(h, stream - kTextSubsBase);
            if (st != RM_OK) return st;
        } else if (tarvo_is_transport_stream(h)) {
            st = set_active_decoder_pid(h, RMFP_pid_type_subpictures, static_cast<RMuint32>(stream));
            if (st != RM_OK) return fail(st, "set_active_decoder_pid\n", pExit);
            st = manage_pids_outputs(h, 0x10, nullptr, 0);
            if (st != RM_OK) return fail(st, "manage_pids_outputs\n", pExit);
        } else {
            RMlibplay_pes_profile p = {};
            p.type = RMlibplay_pes_type_subpictures;
            // 0xBD is private stream 1 of MPEG program streams, which carries DVD subpictures; the
            // substream number tells them apart.
            p.stream_id = 0xBD;
            p.substream_id = static_cast<RMuint8>(stream);
            profile_from_stream_id(h, &p, false, nullptr);
            st = create_pes(h, &p);
            if (st != RM_OK) return notice(st, "create_pes\n");
            t->current_playing_subs_type = RMLibPlaySPUCodec_DVD;
        }
        st = Play(h, TARVO_DEVICE_SPU, DCCVideoPlayFwd);
        if (st != RM_OK) return fail(st, "Play\n", pExit);
    }
    h->current_stream_id.subtitles = stream;
    return finish(h, 4, stream);
}

// The three actions pass the context's ProcessActionGoto as the exit word, so a failing switch
// called from outside also sends the run to cleanup.
RMstatus basic_action_switch_video(struct RMLibPlayHandle* pHandle, RMint32 stream)
{
    return switch_video(pHandle, stream, &tarvo_context(pHandle)->ProcessActionGoto);
}

RMstatus basic_action_switch_audio(struct RMLibPlayHandle* pHandle, RMint32 stream)
{
    return switch_audio(pHandle, stream, &tarvo_context(pHandle)->ProcessActionGoto);
}

RMstatus basic_action_switch_spu(struct RMLibPlayHandle* pHandle, RMint32 stream)
{
    return switch_spu(pHandle, stream, &tarvo_context(pHandle)->ProcessActionGoto);
}

// Builds the table for a program stream from nothing: video, then DVD subtitles, then audio, each
// if the options ask for it. Stream information goes before the built-in defaults. A missing video
// codec is an error, a missing audio stream is not.
RMstatus init_pes_table(struct RMLibPlayHandle* pHandle)
{
    RMLibPlayHandle* h = pHandle;
    tarvovideo_context* t = tarvo_context(h);
    const RMFPPlaybackOptions& po = h->playback_options;
    const RMLibPlayStreamInfo* si = h->pStreamInfo;
    // Mask 7 clears video, audio and subpicture entries, so that calling this again does not fill
    // the table with duplicates.
    RMstatus st = delete_pes_related_tables(h, 7);
    if (st != RM_OK) return st;

    if (po.send_video) {
        if (h->video_options.vcodec == 0) return notice(RM_ERROR, "Video codec not specified\n");
        RMlibplay_pes_profile p = {};
        p.type = RMlibplay_pes_type_video;
        if (si != nullptr && h->demux_options.video_pid == 0 && si->VideoStreamCount > 0 && si->pVideo != nullptr) {
            RMuint32 sub = si->pVideo[0].SubID;
            // A high byte of 0xFD marks an extended stream id with the substream in the low byte:
            // 0xFD55 gives stream 0xFD, substream 0x55. Otherwise the low byte is the stream id,
            // so 0xE1 stays 0xE1.
            if (((sub >> 8) & 0xFF) == 0xFD) {
                p.stream_id = 0xFD;
                p.substream_id = static_cast<RMuint8>(sub);
            } else {
                p.stream_id = static_cast<RMuint8>(sub);
            }
        }
        // Nothing usable came from the stream information. The video PID option then serves as
        // stream id, unless it is 0 or 0x1FFF, in which case the first MPEG video stream, 0xE0, is
        // taken.
        if (p.stream_id == 0) {
            p.stream_id = h->demux_options.video_pid != 0 && h->demux_options.video_pid != 0x1FFF
                              ? static_cast<RMuint8>(h->demux_options.video_pid)
                              : 0xE0;
        }
        profile_from_stream_id(h, &p, false, nullptr);
        st = create_pes(h, &p);
        if (st != RM_OK) return notice(st, "create_pes\n");
        h->current_stream_id.video = 0xE0;
    }

    RMuint32 system = h->demux_options.system_type;
    // These are RM_SYSTEM_MPEG2_DVD and RM_SYSTEM_MPEG2_DVD_AUDIO.
    bool dvd = system == 4757 || system == 4758;
    if (po.enable_spu && po.send_spu && dvd) {
        RMuint32 type = 0;
        // Text subtitles, if the first one exists, win over the subpictures of the disc and need
        // no PES entry.
        if (rmlibplay_subtitles_get_info(h, kTextSubsBase, &type) == RM_OK) {
            h->current_stream_id.subtitles = kTextSubsBase;
        } else if ((si != nullptr && si->DataStreamCount > 0 && si->pData != nullptr) ||
                   h->demux_options.spu_subid != 0) {
            RMlibplay_pes_profile p = {};
            p.type = RMlibplay_pes_type_subpictures;
            p.stream_id = 0xBD;
            // An option value is moved into the DVD subpicture range, which starts at 0x20: 3
            // becomes 0x23. A SubID from the stream information is used as it is.
            p.substream_id = si != nullptr && si->DataStreamCount > 0 && si->pData != nullptr
                                 ? static_cast<RMuint8>(si->pData[0].SubID)
                                 : static_cast<RMuint8>(h->demux_options.spu_subid | 0x20);
            profile_from_stream_id(h, &p, false, nullptr);
            st = create_pes(h, &p);
            if (st != RM_OK) return notice(st, "create_pes\n");
            h->current_stream_id.subtitles = p.substream_id;
            t->current_playing_subs_type = RMLibPlaySPUCodec_DVD;
        }
        h->command_mask |= kSwitchSpu;
    }

    if (po.send_audio) {
        // When stream information exists it alone decides; the codec of the options counts just
        // when there is none.
        bool known = si != nullptr ? si->AudioStreamCount > 0 && si->pAudio != nullptr : h->audio_options.Codec != 0;
        if (known) {
            RMlibplay_pes_profile p = {};
            const RMascii* name = nullptr;
            st = init_audio_pes_profile(h, &p, 0, &name);
            if (st != RM_OK) return st;
            st = create_pes(h, &p);
            if (st != RM_OK) return notice(st, "create_pes\n");
            h->current_stream_id.audio = si != nullptr ? si->pAudio[0].StreamID : 0;
            h->command_mask |= kSwitchAudio;
        } else {
            notice(RM_ERROR, "No Audio Stream Found\n");
            h->command_mask &= ~kSwitchAudio;
        }
    }
    // Sent last, once the audio and subtitle bits of the mask have settled.
    notify_commands(h);
    return RM_OK;
}

// Opens a PES entry on the demultiplexer task, records it in the first free slot, then makes its
// outputs and connects them. It does not look for an existing entry with the same ids, so callers
// delete the old one first.
RMstatus create_pes(struct RMLibPlayHandle* pHandle, struct RMlibplay_pes_profile* pProfile)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    RMlibplay_pes_handle* slot = nullptr;
    for (auto& e : t->pes_handle_list) {
        if (e.handle == nullptr) {
            slot = &e;
            break;
        }
    }
    if (slot == nullptr) return notice(RM_ERROR, "create_pes : not more PES table entry available\n");
    DCCDemuxTaskPesEntryProfile ep = {};
    ep.stream_id = pProfile->stream_id;
    ep.substream_id = pProfile->substream_id;
    RMuint32 input = pHandle->demux_options.pes_pid_entry_input_type;
    // Input type 1 applies to every stream, type 2 just to private stream 1, and the rest fall
    // back to 0. With option 2, stream 0xE0 gets 0 and stream 0xBD gets 2.
    ep.input_type = input == 1 || (input == 2 && pProfile->stream_id == 0xBD) ? input : 0;
    ep.flags = 0;
    ep.enable = true;
    DCCDemuxTask* task =
        pHandle->pDemuxSource != nullptr ? static_cast<DCCDemuxTask*>(pHandle->pDemuxSource->source) : nullptr;
    DCCDemuxTaskPesEntry* entry = nullptr;
    RMstatus st = DCCOpenPesEntry(task, &ep, &entry);
    if (st != RM_OK) return notice(st, "DCCOpenPesEntry");
    memset(slot, 0, sizeof *slot);
    slot->type = pProfile->type;
    slot->stream_id = pProfile->stream_id;
    slot->substream_id = pProfile->substream_id;
    // The handle is stored before the outputs are made. Should one of those steps fail, the slot
    // counts as taken and delete_pes_related_tables can still close the entry.
    slot->handle = entry;
    st = create_pes_output(pHandle, pProfile, slot->output_handle_list);
    if (st != RM_OK) return st;
    for (auto* o : slot->output_handle_list) {
        if (o == nullptr) continue;
        for (auto* dmx : o->handle) {
            if (dmx == nullptr) continue;
            st = DCCConnectOutputToPESEntry(dmx, entry);
            if (st != RM_OK) return st;
        }
    }
    return RM_OK;
}

// Closes the entries whose type is in the mask, each before its outputs. The first failure returns
// and leaves the remaining entries in place.
RMstatus delete_pes_related_tables(struct RMLibPlayHandle* pHandle, RMuint32 mask)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    for (auto& e : t->pes_handle_list) {
        if (e.handle == nullptr || (pes_mask_of(e.type) & mask) == 0) continue;
        RMstatus st = DCCClosePesEntry(static_cast<DCCDemuxTaskPesEntry*>(e.handle));
        if (st != RM_OK) return notice(st, "DCCClosePesEntry\n");
        for (auto* o : e.output_handle_list) {
            // An output still used by an entry of another type stays open. Since each handled slot
            // is zeroed, the last entry that lists the output is the one to close it.
            if (o == nullptr || shared_output(t, e, o)) continue;
            bool known = false;
            // The pointer has to be a slot of this context's output table before it is closed and
            // zeroed; any other is reported and passed over.
            for (auto& slot : t->pes_output_handle_list) known = known || &slot == o;
            if (!known) {
                RMNOTIFY(nullptr, RM_ERROR, "Impossible to delete invalid output 0x%x in PES 0x%x\n",
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(o)),
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(e.handle)));
                continue;
            }
            st = close_pes_output(pHandle, o);
            if (st != RM_OK) return st;
        }
        memset(&e, 0, sizeof e);
    }
    return RM_OK;
}

// Works out stream and substream id for the audio codec, then looks up the decoder profile. A
// codec in the options overrides the stream information, and index is then ignored. The caller
// still has to call create_pes with the result.
RMstatus init_audio_pes_profile(struct RMLibPlayHandle* pHandle, struct RMlibplay_pes_profile* pProfile, RMuint32 index,
                                const RMascii** pCodecName)
{
    RMLibPlayHandle* h = pHandle;
    const RMLibPlayStreamInfo* si = h->pStreamInfo;
    bool fromOptions = h->audio_options.Codec != 0;
    const RMLibPlayStreamEntry* entry = nullptr;
    RMuint32 codec, n;
    if (fromOptions) {
        codec = h->audio_options.Codec;
        n = h->demux_options.audio_subid;
    } else {
        if (si == nullptr || si->pAudio == nullptr || index >= si->AudioStreamCount) return RM_ERROR;
        entry = &si->pAudio[index];
        codec = entry->Codec;
        n = entry->SubID;
    }
    *pProfile = RMlibplay_pes_profile{};
    pProfile->type = RMlibplay_pes_type_audio;
    switch (codec) {
    case AudioDecoder_Codec_AC3:
        pProfile->stream_id = 0xBD;
        // A SubID such as 0xBD81 already names the substream, and its low byte 0x81 is used. A
        // plain number is moved into the AC-3 range: 1 also becomes 0x81.
        pProfile->substream_id = ((n >> 8) & 0xFF) == 0xBD ? static_cast<RMuint8>(n) : static_cast<RMuint8>(0x80 | n);
        break;
    case AudioDecoder_Codec_MPEG1:
    case AudioDecoder_Codec_AAC:
        // This branch creates an entry itself, ahead of the one the caller adds for the base
        // stream. With n = 1 the extension is 0xD1 and the base 0xC1.
        if (codec == AudioDecoder_Codec_MPEG1 && h->demux_options.mpeg_multichannel) {
            // Multichannel extension first (0xD0 + n).
            RMlibplay_pes_profile ext = {};
            ext.type = RMlibplay_pes_type_audio;
            ext.stream_id = static_cast<RMuint8>(0xD0 | (n & 0x0F));
            profile_from_stream_id(h, &ext, !fromOptions, pCodecName);
            RMstatus st = create_pes(h, &ext);
            if (st != RM_OK) return notice(st, fromOptions ? "_create_pes\n" : "create_pes\n");
        }
        pProfile->stream_id = static_cast<RMuint8>(0xC0 | (n & 0x1F));
        break;
    case AudioDecoder_Codec_PCM:
        pProfile->stream_id = 0xBD;
        pProfile->substream_id = static_cast<RMuint8>(0xA0 | (n & 0x0F));
        break;
    case 6:  // DTS
        pProfile->stream_id = 0xBD;
        // Keeps the number within the eight DTS substreams 0x88 to 0x8F: 2 becomes 0x8A.
        pProfile->substream_id = static_cast<RMuint8>(0x88 | (n & 0x07));
        break;
    default:
        return notice(RM_ERROR, "Please select an audio codec\n");
    }
    RMstatus st = profile_from_stream_id(h, pProfile, !fromOptions, pCodecName);
    if (st != RM_OK) return st;
    // Set after the lookup, which would otherwise decide the codec; the one chosen above has the
    // last word.
    pProfile->profile.audio.Codec = codec;
    // Sample format details exist just for an entry of the stream information. With a codec from
    // the options the looked-up profile stands as it is.
    return entry != nullptr ? stream_format(*entry, &pProfile->profile.audio) : RM_OK;
}
