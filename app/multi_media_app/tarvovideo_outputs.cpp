// Video plug-in: building and connecting the outputs of PID and PES entries.
#include <cstring>

#include "app/multi_media_app/tarvovideo.h"

namespace {

// Gives null when the handle has no demux source, so a profile can be filled without a separate
// test.
DCCDemuxTask* demux_task(RMLibPlayHandle* h)
{
    return h->pDemuxSource != nullptr ? static_cast<DCCDemuxTask*>(h->pDemuxSource->source) : nullptr;
}

// The decoder reset calls take the inner source pointer; a wrapper that does not exist yields null
// instead of being dereferenced.
void* source_of(RMLibPlaySource* s)
{
    return s != nullptr ? s->source : nullptr;
}

// Indexes the names by distance from the PAT type, so their order must follow the enum values: PAT
// + 2 gives "Video". Used for error text.
const char* type_name(RMuint32 type)
{
    static const char* const names[] = {"PAT  ", "PMT  ", "Video", "Audio", "Subpi", "PCR  ",
                                        "BIF  ", "OD   ", "Ttxt ", "TS   ", "Input"};
    if (type < RMFP_pid_type_pat || type > RMFP_pid_type_pat + 10) return "???";
    return names[type - RMFP_pid_type_pat];
}

// Returns the first table row of the type, or null. Custom types get null even if a row carries
// that type, because their parameters come from the custom filter list.
const RMlibplay_pid_output_entry_parameters* row_for(RMuint32 type)
{
    for (auto& r : RMlibplay_pid_output_parameters1) {
        if (r.type == type && type != RMFP_pid_type_custom) return &r;
    }
    return nullptr;
}

// A DMA or no-DMA data output profile from a parameter row.
void data_profile(RMLibPlayHandle* h, RMLibPlayDemuxOutputProfile* op, RMuint32 receiveType, RMuint32 bufferCount,
                  RMuint32 log2, RMbool partial, RMuint32 threshold, RMuint32 pts, RMuint32 inband, RMuint32 mode,
                  DCCDemuxDataCallback cb, void* ctx, RMuint32 stc)
{
    // The receive type doubles as the profile type and decides which member is filled; each value
    // other than noDMA goes to the dma member.
    op->profile_type = receiveType;
    if (receiveType == RMLibPlayDemuxOutputType_noDMA) {
        auto& n = op->profile.nodma;
        // The FIFO holds all buffers together: 16 buffers with log2 12 give 16 << 12 = 65536. The
        // shift is done in 32 bits, so count and log2 must keep the product below 2^32.
        n.BitstreamFIFOSize = bufferCount << log2;
        n.XferFIFOCount = bufferCount;
        n.PTSFIFOCount = pts;
        n.InbandFIFOCount = inband;
        n.stc_module_id = stc;
        n.receive_mode = mode;
        n.partial_read = partial;
        n.threshold = threshold;
        n.pCallback = cb;
        n.pContext = ctx;
        return;
    }
    auto& d = op->profile.dma;
    d.ProtectedFlags = 0;
    d.BitstreamFIFOSize = bufferCount << log2;
    d.XferFIFOCount = bufferCount;
    d.PTSFIFOCount = pts;
    d.InbandFIFOCount = inband;
    d.stc_module_id = stc;
    d.receive_mode = mode;
    // The DMA profile also needs the buffer count and the buffer size separately, where the no-DMA
    // profile gets only their product and the transfer count.
    d.buffer_count = bufferCount;
    d.buffer_size_log2 = log2;
    d.partial_read = partial;
    d.threshold = threshold;
    d.pCallback = cb;
    d.pContext = ctx;
    (void)h;
}

// Sets the play handle as callback context, so a callback named in a table row can find its
// playback. Custom filters bypass this and bring their own context.
void row_profile(RMLibPlayHandle* h, RMLibPlayDemuxOutputProfile* op, const RMlibplay_pid_output_entry_parameters& r,
                 RMuint32 stc)
{
    data_profile(h, op, r.receive_data_type, r.buffer_count, r.buffer_size_log2, r.partial_read, r.threshold,
                 r.pts_count, r.inband_count, r.receive_mode, r.callback, h, stc);
}

// An entry counts as free while its handle[0] is null. The search does not reserve anything: until
// the caller stores handle[0], a second call returns the same entry. Null, after a notice, when
// the table is full.
RMlibplay_pid_output_handle* free_output(tarvovideo_context* t)
{
    for (auto& o : t->pid_output_handle_list) {
        if (o.handle[0] == nullptr) return &o;
    }
    RMNOTIFY(nullptr, RM_ERROR, "create_pid : not more PID output table entry available");
    return nullptr;
}

// Closes each demux output of the entry, then wipes it, which hands the entry back to free_output.
// The wipe happens only after every close has succeeded; a failure returns at once with the entry
// still filled.
RMstatus close_output(RMLibPlayHandle* h, RMlibplay_pid_output_handle* o)
{
    for (auto* dmx : o->handle) {
        if (dmx == nullptr) continue;
        RMstatus st = rmlibplay_demux_common_close_demux_output(h, dmx);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "rmlibplay_demux_common_close_demux_output\n");
            return st;
        }
    }
    memset(o, 0, sizeof *o);
    return RM_OK;
}

// Returns from the enclosing function on any status but RM_OK, so it fits only where RMstatus is
// returned. The call is evaluated once, and the text goes through "%s" so a percent sign in it is
// harmless. Cleanup that must follow a failure has to be written out instead.
#define CHECK(call, text)                         \
    do {                                          \
        RMstatus st_ = (call);                    \
        if (st_ != RM_OK) {                       \
            RMNOTIFY(nullptr, st_, "%s", (text)); \
            return st_;                           \
        }                                         \
    } while (0)

// Any type other than video and audio is handled as subpictures. previousSubs must be the codec of
// the decoder being closed, since the context already holds the new one by the time decoder_branch
// calls this.
RMstatus close_decoder(RMLibPlayHandle* h, RMuint32 type, RMuint32 previousSubs)
{
    if (type == RMFP_pid_type_video) {
        // Closed captions go before the video decoder, the reverse of the order in open_decoder.
        CHECK(rmlibplay_demux_common_close_close_caption(h), "Unable to close closed caption, quitting...\n");
        CHECK(rmlibplay_demux_common_close_video_decoder(h), "rmlibplay_demux_common_close_video_decoder\n");
    } else if (type == RMFP_pid_type_audio) {
        CHECK(rmlibplay_demux_common_close_audio_decoder(h), "rmlibplay_demux_common_close_audio_decoder\n");
    } else {
        CHECK(rmlibplay_demux_common_close_spu_decoder(h, previousSubs), "rmlibplay_demux_common_close_spu_decoder\n");
    }
    return RM_OK;
}

// Opens the decoder and reports in *outputs how many demux outputs must feed it: one for video and
// subpictures, one per audio module for audio.
RMstatus open_decoder(RMLibPlayHandle* h, RMuint32 type, RMlibplay_codec_profile* codec, RMuint32* outputs)
{
    *outputs = 1;
    if (type == RMFP_pid_type_video) {
        CHECK(rmlibplay_demux_common_open_video_decoder(h, &codec->video),
              "Unable to open video decoder, quitting...\n");
        CHECK(rmlibplay_demux_common_open_close_caption(h), "Unable to open closed caption, quitting...\n");
    } else if (type == RMFP_pid_type_subpictures) {
        RMstatus st = rmlibplay_demux_common_open_spu_decoder(h, &codec->spu);
        if (st != RM_OK) {
            // A failed open is followed by a close, so the caller has no decoder to undo. The
            // caller gets the status of the open; that of the close is dropped.
            rmlibplay_demux_common_close_spu_decoder(h, codec->spu.Codec);
            RMNOTIFY(nullptr, st, "Unable to open spu decoder(s), quitting...\n");
            return st;
        }
    } else {
        RMstatus st = rmlibplay_demux_common_open_audio_decoder(h, &codec->audio);
        if (st != RM_OK) {
            rmlibplay_demux_common_close_audio_decoder(h);
            RMNOTIFY(nullptr, st, "Unable to open audio decoder(s), quitting...\n");
            return st;
        }
        // The cap also bounds the caller's indexes into audio_module_ID and the output's handle
        // array: 6 modules give 4 outputs, 2 modules give 2.
        RMuint32 n = tarvo_demux_context(h)->audio_module_ID_count;
        *outputs = n > 4 ? 4 : n;
    }
    return RM_OK;
}

// Steps 3 to 6 of the decoder branch for one PID entry.
RMstatus decoder_branch(RMLibPlayHandle* h, RMlibplay_pid_handle* e, RMuint32 ts_priority)
{
    // Detaches the entry's old outputs, replaces the decoder and its outputs when the entry is to
    // be played, then adds a data output when the stream is to be saved. The new outputs are only
    // listed in the entry here; connect_entry joins them to the PID afterwards.
    tarvovideo_context* t = tarvo_context(h);
    demux_context* d = tarvo_demux_context(h);
    const RMFPPlaybackOptions& po = h->playback_options;
    RMuint32 type = e->profile.type;
    bool send, save;
    RMuint32 forcedBit, forcedPid;
    if (type == RMFP_pid_type_video) {
        send = po.send_video;
        save = po.save_video_file_handle != nullptr;
        forcedBit = 0x4;
        forcedPid = h->demux_options.video_pid;
    } else if (type == RMFP_pid_type_audio) {
        send = po.send_audio;
        save = po.save_audio_file_handle != nullptr;
        forcedBit = 0x8;
        forcedPid = h->demux_options.audio_pid;
    } else {
        send = po.send_spu;
        save = po.save_spu_file_handle != nullptr;
        forcedBit = 0x10;
        forcedPid = h->demux_options.spu_pid;
    }
    // When the options force a PID for this type, only that PID is saved. With bit 0x4 set and
    // video_pid 0x100, a video entry on PID 0x101 loses its save output, but its playback is not
    // affected.
    if ((d->forced_pids_mask & forcedBit) != 0 && e->profile.pid != forcedPid) save = false;
    // Must be read before the next line overwrites it: the old subtitle decoder is closed further
    // down with its own codec.
    RMuint32 previousSubs = t->current_playing_subs_type;
    if (type == RMFP_pid_type_subpictures) t->current_playing_subs_type = e->profile.profile.spu.Codec;

    // Disconnects the outputs from this PID and forgets them in the entry, but does not close
    // them. They stay in the output table, where the lookups by type below find them again.
    for (auto*& out : e->output_handle_list) {
        if (out == nullptr) continue;
        for (auto* dmx : out->handle) {
            if (dmx != nullptr) {
                RMstatus st = DCCDisconnectOutputFromPIDEntry(dmx, e->handle);
                if (st != RM_OK) return st;
            }
        }
        out = nullptr;
    }
    RMuint32 next = 0;
    // Played subpictures go through a data output, not a decoder output. The same kind serves for
    // finding the old output and marking the new one, so the two must agree.
    RMuint32 kind = type == RMFP_pid_type_subpictures ? RMlibplay_output_type_data : RMlibplay_output_type_decoder;
    // An entry that is not playing gets no decoder output but can still get a save output below.
    if (send && e->playing) {
        RMlibplay_pid_output_handle* old = find_output_handle_from_pid_type(h, type, kind);
        // A type has one playing output at a time. The old output is closed before the decoder it
        // feeds, and both are gone before the new decoder is opened.
        if (old != nullptr) {
            RMstatus st = close_output(h, old);
            if (st != RM_OK) return st;
            st = close_decoder(h, type, previousSubs);
            if (st != RM_OK) return st;
        }
        // Works on a copy so that the codec change below reaches only the decoder. With a DVDA
        // profile and ts_priority 1 the decoder opens as AC3, while the entry still says DVDA and
        // the output therefore gets transport priority 1. With ts_priority 0 the decoder stays
        // DVDA and the priority is 0.
        RMlibplay_codec_profile codec = e->profile.profile;
        if (type == RMFP_pid_type_audio && ts_priority != 0 && codec.audio.Codec == AudioDecoder_Codec_DVDA) {
            codec.audio.Codec = AudioDecoder_Codec_AC3;
        }
        RMuint32 count = 0;
        RMstatus st = open_decoder(h, type, &codec, &count);
        if (st != RM_OK) return st;
        RMlibplay_pid_output_handle* o = free_output(t);
        if (o == nullptr) return RM_ERROR;
        memset(o, 0, sizeof *o);
        o->profile.pid_profile = e->profile;
        o->profile.type = kind;
        for (RMuint32 k = 0; k < count; ++k) {
            RMLibPlayDemuxOutputProfile op = {};
            op.demux_source = demux_task(h);
            if (type == RMFP_pid_type_subpictures) {
                // Not null here, because build_one has already refused types without a row.
                const RMlibplay_pid_output_entry_parameters* r = row_for(type);
                op.data_type = r->data_type;
                row_profile(h, &op, *r, 0);
            } else {
                // A decoder output uses only the data type of the table row; the buffer settings
                // apply to data outputs.
                op.profile_type = RMLibPlayDemuxOutputType_decoder;
                op.data_type = row_for(type)->data_type;
                auto& dec = op.profile.decoder;
                if (type == RMFP_pid_type_video) {
                    dec.consumer_module_id = d->video_module_ID;
                    dec.pts_enabled = po.send_video_pts;
                    dec.audio_ts_priority = 0;
                } else {
                    dec.consumer_module_id = d->audio_module_ID[k];
                    dec.pts_enabled = po.send_audio_pts;
                    if (e->profile.profile.audio.Codec == AudioDecoder_Codec_DVDA) {
                        dec.audio_ts_priority =
                            ts_priority != 0 ? EMhwlibTransportPriority_1 : EMhwlibTransportPriority_0;
                    } else {
                        // Other audio codecs ignore the ts_priority argument and follow the
                        // option.
                        dec.audio_ts_priority = h->demux_options.audio_ts_priority;
                    }
                }
            }
            DCCDemuxOutput* dmx = nullptr;
            CHECK(rmlibplay_demux_common_open_demux_output(h, &op, &dmx), "rmlibplay_demux_common_open_demux_output\n");
            o->handle[k] = dmx;
            // The output is disabled while it is still unconnected; connect_entry joins it to the
            // PID later.
            CHECK(DCCDisableDemuxOutput(dmx), "Can't disable demux output\n");
        }
        if (type == RMFP_pid_type_video) {
            CHECK(DCCUninitInitVideoDecoderSource(source_of(h->pVideoSource)),
                  "Cannot UninitInit video source codec\n");
        } else if (type == RMFP_pid_type_audio) {
            CHECK(DCCUninitInitMultipleAudioDecoderSource(source_of(h->pMultipleAudioSource)),
                  "Cannot UninitInit audio source codec\n");
        } else if (codec.spu.Codec != RMLibPlaySPUCodec_DVB && codec.spu.Codec != RMLibPlaySPUCodec_Bluray) {
            // Reached for subtitle codecs other than DVB and Bluray, which keep their source as it
            // is.
            CHECK(DCCResetSPUDecoderSource(source_of(h->pSPUSource)), "Cannot UninitInit spu source codec\n");
        }
        // The list is packed from index 0: when playing and saving, the playing output sits at 0
        // and the save output at 1; when only saving, the save output sits at 0.
        e->output_handle_list[next++] = o;
        d->init_index = true;
    }
    if (save) {
        // The data output is shared per type. An existing one is reused, so after a change of PID
        // the new entry feeds the same save output; only the first use opens it.
        RMlibplay_pid_output_handle* o = find_output_handle_from_pid_type(h, type, RMlibplay_output_type_data);
        if (o == nullptr) {
            const RMlibplay_pid_output_entry_parameters* r = row_for(type);
            RMLibPlayDemuxOutputProfile op = {};
            op.demux_source = demux_task(h);
            op.data_type = r->data_type;
            row_profile(h, &op, *r, d->stc_module_ID);
            DCCDemuxOutput* dmx = nullptr;
            CHECK(rmlibplay_demux_common_open_demux_output(h, &op, &dmx), "rmlibplay_demux_common_open_demux_output");
            o = free_output(t);
            if (o == nullptr) return RM_ERROR;
            memset(o, 0, sizeof *o);
            o->profile.pid_profile = e->profile;
            o->profile.type = RMlibplay_output_type_data;
            o->handle[0] = dmx;
        }
        e->output_handle_list[next++] = o;
    }
    return RM_OK;
}

// The index codec of a video codec; false (after the notice) for one the
// index creators do not know.
bool index_codec(RMuint32 videoCodec, RMuint32* indexCodec)
{
    // The cases are the raw values of the profile's Codec field, for example 7 for H264. For other
    // values *indexCodec stays untouched, and the callers turn the false into RM_NOTIMPLEMENTED.
    switch (videoCodec) {
    case 1:
        *indexCodec = RMMpegSystemIndexCodec_MPEG2;
        return true;
    case 2:
        *indexCodec = RMMpegSystemIndexCodec_MPEG4;
        return true;
    case 5:
        *indexCodec = RMMpegSystemIndexCodec_VC1;
        return true;
    case 7:
        *indexCodec = RMMpegSystemIndexCodec_H264;
        return true;
    case 11:
        *indexCodec = RMMpegSystemIndexCodec_AVS;
        return true;
    default:
        RMNOTIFY(nullptr, RM_NOTIMPLEMENTED, "Unsupported codec %d for index creation\n", (int)videoCodec);
        return false;
    }
}

// Step 6 of the decoder branch: a video PID goes to the index creators.
RMstatus index_video_pid(RMLibPlayHandle* h, const RMlibplay_pid_profile& p)
{
    // An existing creator switches its index on; nothing here switches it off again.
    demux_context* d = tarvo_demux_context(h);
    if (d->index2create_creator_handle != nullptr) d->create_index2create = true;
    if (d->tsdump_index_creator_handle != nullptr) d->create_tsdump_index = true;
    // Leaves before the codec is looked at, so a codec the index creators do not know is an error
    // only when an index is wanted.
    if (!d->create_index2create && !d->create_tsdump_index) return RM_OK;
    RMuint32 codec = 0;
    if (!index_codec(p.profile.video.Codec, &codec)) return RM_NOTIMPLEMENTED;
    if (d->create_index2create) {
        auto* creator = static_cast<RMMpegSystemIndexCreator*>(d->index2create_creator_handle);
        RMstatus st = RMMpegSystemIndexCreator_set_pid(creator, p.pid, 0, codec);
        if (st != RM_OK) return st;
        // Comes after the PID is set. The loader clears this option itself, so later video PIDs
        // skip it, and its status is not passed on.
        if (h->demux_options.load_previous_index_entries) load_previous_index_entries(h);
    }
    // The dump index keeps its first PID while tsdump_pid_set stays true, whereas the other
    // creator is set on each call. With video entries on 0x100 and then 0x200, the dump index
    // stays on 0x100 and the other ends on 0x200.
    if (d->create_tsdump_index && !d->tsdump_pid_set) {
        auto* creator = static_cast<RMMpegSystemIndexCreator*>(d->tsdump_index_creator_handle);
        RMstatus st = RMMpegSystemIndexCreator_set_pid(creator, p.pid, 0, codec);
        if (st != RM_OK) return st;
        d->tsdump_pid_set = true;
    }
    return RM_OK;
}

// Opens one section entry for each table row of the given section type, then connects them to the
// output. The output's handle[0] must already be set. A type without rows opens nothing and gives
// RM_OK.
RMstatus create_sections(tarvovideo_context* t, DCCDemuxTask* task, RMlibplay_pid_output_handle* o,
                         RMuint32 sectionType)
{
    // Kept across rows so the search for a list slot resumes where it stopped; in a freshly wiped
    // output the rows land in slots 0, 1, 2 and so on.
    RMuint32 n = 0;
    for (auto& row : RMlibplay_section_parameters1) {
        if (row.type != sectionType) continue;
        RMlibplay_section_handle* s = nullptr;
        for (auto& cand : t->section_handle_list) {
            // A null handle marks a free section entry. The open below stores the handle there,
            // which claims the entry before the next row searches.
            if (cand.handle == nullptr) {
                s = &cand;
                break;
            }
        }
        if (s == nullptr) {
            RMNOTIFY(nullptr, RM_ERROR, "create_section : not more section table entry available");
            return RM_ERROR;
        }
        DCCSectionEntryProfile sp = {};
        sp.type = 0;
        sp.match = row.section_entry;
        CHECK(DCCOpenSectionEntry(task, &sp, &s->handle), "DCCOpenSectionEntry");
        s->type = row.type;
        while (n < 32 && o->section_handle_list[n] != nullptr) ++n;
        if (n < 32) o->section_handle_list[n] = s;
    }
    // Connecting waits until every row has been opened, so a failed open leaves no section of this
    // output connected.
    for (auto* s : o->section_handle_list) {
        if (s == nullptr) continue;
        RMstatus st = DCCConnectSectionEntryToOutput(s->handle, o->handle[0]);
        if (st != RM_OK) return st;
    }
    return RM_OK;
}

// Turns plain transport stream data into the 192-byte form when the options call for it; other
// data types pass unchanged.
RMuint32 effective_data_type(RMLibPlayHandle* h, RMuint32 dataType)
{
    if (dataType != EMhwlibDataType_TS) return dataType;
    const RMFPDemuxOptions& o = h->demux_options;
    // A transport packet has 188 bytes, so a skip of 4 per packet also means 188 + 4 = 192. The
    // skip counts only when the system type is plain transport stream.
    if (o.tsdump_is_192 || o.system_type == RM_SYSTEM_MPEG2_TRANSPORT_192 ||
        (o.system_type == RM_SYSTEM_MPEG2_TRANSPORT && o.ts_skip == 4)) {
        return EMhwlibDataType_TS192;
    }
    return dataType;
}

// Data branch; *done when a forced profile ends the call here.
RMstatus data_branch(RMLibPlayHandle* h, RMlibplay_pid_handle* e, const RMlibplay_pid_profile& p,
                     const RMlibplay_pid_output_entry_parameters& row, bool forced, bool* done)
{
    // With a forced profile e is null, so each use of e below must stay behind a test of forced.
    tarvovideo_context* t = tarvo_context(h);
    demux_context* d = tarvo_demux_context(h);
    // Disabled teletext is no error: no output is made and the status is RM_OK.
    if (p.type == RMFP_pid_type_ttx && h->demux_options.TeletextMode == RMFPTeletextMode_Disabled) return RM_OK;
    RMlibplay_pid_output_handle* o = find_output_handle_from_pid_type(h, p.type, RMlibplay_output_type_data);
    // One data output serves all PIDs of a type. A second PMT entry, for example, only points to
    // the existing output, and no sections are opened for it again.
    if (o != nullptr) {
        if (forced) *done = true;
        if (!forced) e->output_handle_list[0] = o;
        return RM_OK;
    }
    RMLibPlayDemuxOutputProfile op = {};
    op.demux_source = demux_task(h);
    op.data_type = effective_data_type(h, row.data_type);
    row_profile(h, &op, row, d->stc_module_ID);
    DCCDemuxOutput* dmx = nullptr;
    CHECK(rmlibplay_demux_common_open_demux_output(h, &op, &dmx), "rmlibplay_demux_common_open_demux_output\n");
    o = free_output(t);
    if (o == nullptr) return RM_ERROR;
    memset(o, 0, sizeof *o);
    o->profile.pid_profile = p;
    o->profile.type = RMlibplay_output_type_data;
    o->handle[0] = dmx;
    // Needs o->handle[0], set just above, because the sections are connected to that output.
    RMstatus st = create_sections(t, demux_task(h), o, row.section_type);
    if (st != RM_OK) return st;
    if (!forced) e->output_handle_list[0] = o;
    if (p.type == RMFP_pid_type_ttx) {
        CHECK(rmlibplay_demux_common_open_teletext_decoder(h), "Unable to open teletext decoder, quitting...\n");
    }
    if (p.type == RMFP_pid_type_ts && h->demux_options.tsout != 0) {
        // From here to the end of the block, o means the options and hides the output entry, which
        // is why the profile takes dmx directly.
        const RMFPDemuxOptions& o = h->demux_options;
        DCCTSOutProfile tp = {};
        tp.Type = o.tsout;
        tp.TSOutIndex = 0;
        tp.TSOutClockSource = o.tsout_clock_source;
        tp.TSoutInternalClockDivider = o.tsout_internal_clock_divider;
        tp.ATSMode = o.tsout_ats_mode;
        // The PCR PID is passed on only when bit 0x40 says it was forced; otherwise 0. A PID has
        // 13 bits, so it fits into 16.
        tp.PcrPid = (d->forced_pids_mask & 0x40) != 0 ? static_cast<RMuint16>(o.pcr_pid) : 0;
        tp.pDCCTSOutputEntry = dmx;
        DCCTSOutEntry* entry = nullptr;
        CHECK(DCCOpenTSOut(demux_task(h), &tp, &entry), "DCCOpenTSOut\n");
        t->pDCCTSOutEntry = entry;
    }
    if (forced) *done = true;
    return RM_OK;
}

// Adds one output for each custom filter set on this PID. Several filters may share a PID, and the
// outputs go behind those already in the entry instead of replacing them.
RMstatus custom_branch(RMLibPlayHandle* h, RMlibplay_pid_handle* e)
{
    tarvovideo_context* t = tarvo_context(h);
    for (RMuint32 i = 0; i < TARVO_MAX_CUSTOM; ++i) {
        RMlibplay_custom_pid_handle& f = t->custom_pid_filter_list[i];
        // The created flag keeps a repeated call from opening a second output for the same filter.
        if (!f.used || f.created || f.parameters.PID != e->profile.pid) continue;
        RMuint32 slot = 0;
        while (slot < TARVO_OUTPUTS_PER_PID && e->output_handle_list[slot] != nullptr) ++slot;
        if (slot == TARVO_OUTPUTS_PER_PID) {
            RMNOTIFY(nullptr, RM_ERROR, "PID cannot have more output\n");
            return RM_ERROR;
        }
        const RMFPCustomPIDParameters& c = f.parameters;
        RMLibPlayDemuxOutputProfile op = {};
        op.demux_source = demux_task(h);
        op.data_type = c.data_type;
        // All values come from the filter, including the callback's context, which is the filter
        // owner's and not the play handle. The data type is also used as given, without the
        // 192-byte adjustment.
        data_profile(h, &op, c.receive_data_type, c.buffer_count, c.buffer_size_log2, c.partial_read, c.threshold,
                     c.pts_count, c.inband_count, c.receive_mode, c.callback, c.pCallbackContext,
                     tarvo_demux_context(h)->stc_module_ID);
        DCCDemuxOutput* dmx = nullptr;
        CHECK(rmlibplay_demux_common_open_demux_output(h, &op, &dmx), "rmlibplay_demux_common_open_demux_output\n");
        RMlibplay_pid_output_handle* o = free_output(t);
        if (o == nullptr) return RM_ERROR;
        memset(o, 0, sizeof *o);
        o->profile.pid_profile = e->profile;
        o->profile.type = RMlibplay_output_type_data;
        o->handle[0] = dmx;
        // Remembers the index of the filter, so the output can be traced back to its parameters.
        o->custom_pid_handle = i;
        e->output_handle_list[slot] = o;
        // Set last, so a filter whose output could not be made remains open for a later call.
        f.created = true;
    }
    return RM_OK;
}

// Connects every output listed in the entry to its PID and stops at the first failure. A shared
// data output is thereby connected to each PID that lists it.
RMstatus connect_entry(RMlibplay_pid_handle* e)
{
    for (auto* o : e->output_handle_list) {
        if (o == nullptr) continue;
        for (auto* dmx : o->handle) {
            if (dmx == nullptr) continue;
            RMstatus st = DCCConnectOutputToPIDEntry(dmx, e->handle);
            if (st != RM_OK) return st;
        }
    }
    return RM_OK;
}

// Chooses the branch by type and then connects the entry. For a forced profile e is null and
// pForced equals &p; otherwise pForced is null and p is the entry's own profile.
RMstatus build_one(RMLibPlayHandle* h, RMlibplay_pid_handle* e, const RMlibplay_pid_profile& p,
                   const RMlibplay_pid_profile* pForced, RMuint32 ts_priority, bool* done)
{
    const RMlibplay_pid_output_entry_parameters* row = nullptr;
    // Custom types have no table row, so row stays null for them; the branches that need a row are
    // reached only after this check.
    if (p.type != RMFP_pid_type_custom) {
        row = row_for(p.type);
        if (row == nullptr) {
            RMNOTIFY(nullptr, RM_ERROR, "Unable to find parameters for output of type [%s]", type_name(p.type));
            return RM_ERROR;
        }
    }
    RMstatus st = RM_OK;
    switch (p.type) {
    case RMFP_pid_type_pat:
    case RMFP_pid_type_pmt:
    case RMFP_pid_type_pcr:
    case RMFP_pid_type_bifs:
    case RMFP_pid_type_od:
    case RMFP_pid_type_ttx:
    case RMFP_pid_type_ts:
    case RMFP_pid_type_input_record:
        st = data_branch(h, e, p, *row, pForced != nullptr, done);
        break;
    case RMFP_pid_type_custom:
        // A forced custom profile has no entry to hold outputs, so nothing is done and the status
        // is RM_OK.
        if (e != nullptr) st = custom_branch(h, e);
        break;
    case RMFP_pid_type_video:
    case RMFP_pid_type_audio:
    case RMFP_pid_type_subpictures:
        // The decoder branch reads and fills the entry, so these types cannot be built from a
        // forced profile alone.
        if (pForced != nullptr) return RM_ERROR;
        st = decoder_branch(h, e, ts_priority);
        if (st == RM_OK && p.type == RMFP_pid_type_video) st = index_video_pid(h, p);
        break;
    default:
        break;
    }
    // A forced output ends here, created but not connected, since there is no entry to connect it
    // to.
    if (st != RM_OK || *done || e == nullptr) return st;
    return connect_entry(e);
}

}  // namespace

// Works in two ways. A forced profile is built alone, and mask and the PID list are ignored.
// Otherwise each open entry whose type is in mask is rebuilt in list order; the first failure ends
// the call, and entries handled before it keep their outputs.
RMstatus manage_pids_outputs(struct RMLibPlayHandle* pHandle, RMuint32 mask,
                             const struct RMlibplay_pid_profile* pForced, RMuint32 ts_priority)
{
    if (pForced != nullptr) {
        bool done = false;
        return build_one(pHandle, nullptr, *pForced, pForced, ts_priority, &done);
    }
    tarvovideo_context* t = tarvo_context(pHandle);
    for (auto& e : t->pid_handle_list) {
        // A null handle means an unused entry. With only the video bit in mask, audio and subtitle
        // entries keep their outputs untouched.
        if (e.handle == nullptr || (get_pid_mask_from_type(e.profile.type) & mask) == 0) continue;
        bool done = false;
        RMstatus st = build_one(pHandle, &e, e.profile, nullptr, ts_priority, &done);
        if (st != RM_OK) return st;
    }
    return RM_OK;
}

// Stores up to two outputs in pOutputs from index 0, the playing one before the save one, so the
// array needs room for two. The number is not returned; slots that are not used keep what the
// caller put there. A type with a row that is neither video nor audio is handled as subpictures.
RMstatus create_pes_output(struct RMLibPlayHandle* pHandle, const struct RMlibplay_pes_profile* pProfile,
                           struct RMlibplay_pes_output_handle** pOutputs)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    demux_context* d = tarvo_demux_context(pHandle);
    const RMFPPlaybackOptions& po = pHandle->playback_options;
    const RMlibplay_pes_output_entry_parameters* row = nullptr;
    // The search does not stop at a match, so the last matching row wins, unlike in row_for.
    for (auto& r : RMlibplay_pes_output_parameters1) {
        if (r.type == pProfile->type) row = &r;
    }
    if (row == nullptr) {
        RMNOTIFY(nullptr, RM_ERROR, "Missing parameters for output\n");
        return RM_ERROR;
    }
    RMuint32 made = 0;
    // Finds a free PES entry, wipes it and stamps the profile. It stays free for the next search
    // until the caller stores handle[0].
    auto take = [&](RMuint32 kind) -> RMlibplay_pes_output_handle* {
        for (auto& o : t->pes_output_handle_list) {
            if (o.handle[0] == nullptr) {
                memset(&o, 0, sizeof o);
                o.profile.pes_profile = *pProfile;
                o.profile.type = kind;
                return &o;
            }
        }
        RMNOTIFY(nullptr, RM_ERROR, "create_pes : not more PES output table entry available");
        return nullptr;
    };
    // Only reports a failed open and hands the status back, so each caller has to return it
    // itself.
    auto open = [&](RMLibPlayDemuxOutputProfile* op, DCCDemuxOutput** dmx) {
        op->demux_source = demux_task(pHandle);
        RMstatus st = rmlibplay_demux_common_open_demux_output(pHandle, op, dmx);
        if (st != RM_OK) RMNOTIFY(nullptr, st, "rmlibplay_demux_common_open_demux_output");
        return st;
    };
    // Builds the data output for saving from the table row. Video passes false and leaves the
    // output as opened; audio and subpictures pass true to have it disabled, and the result of
    // that is ignored.
    auto save_output = [&](bool disable) -> RMstatus {
        RMLibPlayDemuxOutputProfile op = {};
        op.data_type = row->data_type;
        data_profile(pHandle, &op, row->receive_data_type, row->buffer_count, row->buffer_size_log2, row->partial_read,
                     row->threshold, row->pts_count, row->inband_count, row->receive_mode, row->callback, pHandle,
                     d->stc_module_ID);
        DCCDemuxOutput* dmx = nullptr;
        RMstatus st = open(&op, &dmx);
        if (st != RM_OK) return st;
        if (disable) DCCDisableDemuxOutput(dmx);
        RMlibplay_pes_output_handle* o = take(RMlibplay_output_type_data);
        if (o == nullptr) return RM_ERROR;
        o->handle[0] = dmx;
        pOutputs[made++] = o;
        return RM_OK;
    };
    // A copy, because the profile is const while the decoder opens take a writable pointer.
    RMlibplay_codec_profile codec = pProfile->profile;
    if (pProfile->type == RMlibplay_pes_type_video) {
        if (po.send_video) {
            CHECK(rmlibplay_demux_common_open_video_decoder(pHandle, &codec.video),
                  "Unable to open video decoder, quitting...\n");
            CHECK(rmlibplay_demux_common_open_close_caption(pHandle), "Unable to open closed caption, quitting...\n");
            RMLibPlayDemuxOutputProfile op = {};
            op.profile_type = RMLibPlayDemuxOutputType_decoder;
            op.data_type = row->data_type;
            op.profile.decoder.consumer_module_id = d->video_module_ID;
            op.profile.decoder.pts_enabled = po.send_video_pts;
            DCCDemuxOutput* dmx = nullptr;
            RMstatus st = open(&op, &dmx);
            if (st != RM_OK) return st;
            st = DCCDisableDemuxOutput(dmx);
            // A disable that is still pending is accepted here; decoder_branch treats any status
            // but RM_OK as a failure.
            if (st != RM_OK && st != RM_PENDING) {
                RMNOTIFY(nullptr, st, "Can't disable demux output\n");
                return st;
            }
            CHECK(DCCUninitInitVideoDecoderSource(source_of(pHandle->pVideoSource)),
                  "cannot UninitInit video source codec\n");
            RMlibplay_pes_output_handle* o = take(RMlibplay_output_type_decoder);
            if (o == nullptr) return RM_ERROR;
            o->handle[0] = dmx;
            pOutputs[made++] = o;
            d->init_index = true;
        }
        if (po.save_video_file_handle != nullptr) {
            RMstatus st = save_output(false);
            if (st != RM_OK) return st;
        }
        // As with a video PID, but the PES stream id stands in the place of the PID, and the dump
        // index is not involved.
        if (d->index2create_creator_handle != nullptr) d->create_index2create = true;
        if (d->create_index2create) {
            RMuint32 indexCodec = 0;
            if (!index_codec(codec.video.Codec, &indexCodec)) return RM_NOTIMPLEMENTED;
            RMstatus st =
                RMMpegSystemIndexCreator_set_pid(static_cast<RMMpegSystemIndexCreator*>(d->index2create_creator_handle),
                                                 pProfile->stream_id, 0, indexCodec);
            if (st != RM_OK) return st;
            if (pHandle->demux_options.load_previous_index_entries) load_previous_index_entries(pHandle);
        }
    } else if (pProfile->type == RMlibplay_pes_type_audio) {
        if (po.send_audio) {
            RMstatus st = rmlibplay_demux_common_open_audio_decoder(pHandle, &codec.audio);
            if (st != RM_OK) {
                RMNOTIFY(nullptr, st, "Unable to open audio decoder(s), quitting...\n");
                return st;
            }
            // The entry is taken before the loop because each output is opened straight into its
            // handle array, one per audio module and at most four.
            RMlibplay_pes_output_handle* o = take(RMlibplay_output_type_decoder);
            if (o == nullptr) return RM_ERROR;
            RMuint32 n = d->audio_module_ID_count > 4 ? 4 : d->audio_module_ID_count;
            for (RMuint32 k = 0; k < n; ++k) {
                RMLibPlayDemuxOutputProfile op = {};
                op.profile_type = RMLibPlayDemuxOutputType_decoder;
                op.data_type = row->data_type;
                op.profile.decoder.consumer_module_id = d->audio_module_ID[k];
                op.profile.decoder.pts_enabled = po.send_audio_pts;
                // There is no ts_priority argument on this path, so DVDA gets priority 0 and other
                // codecs follow the option.
                op.profile.decoder.audio_ts_priority = codec.audio.Codec == AudioDecoder_Codec_DVDA
                                                           ? static_cast<RMuint32>(EMhwlibTransportPriority_0)
                                                           : pHandle->demux_options.audio_ts_priority;
                st = open(&op, &o->handle[k]);
                if (st != RM_OK) return st;
            }
            pOutputs[made++] = o;
        }
        if (po.save_audio_file_handle != nullptr) {
            RMstatus st = save_output(true);
            if (st != RM_OK) return st;
        }
    } else {
        // Playing needs both switches, while saving below depends only on the file handle.
        if (po.enable_spu && po.send_spu) {
            CHECK(rmlibplay_demux_common_open_spu_decoder(pHandle, &codec.spu),
                  "Unable to open spu decoder, quitting...\n");
            RMLibPlayDemuxOutputProfile op = {};
            op.profile_type = RMLibPlayDemuxOutputType_decoder;
            op.data_type = row->data_type;
            op.profile.decoder.consumer_module_id = d->spu_module_ID;
            op.profile.decoder.pts_enabled = po.send_spu_pts;
            DCCDemuxOutput* dmx = nullptr;
            RMstatus st = open(&op, &dmx);
            if (st != RM_OK) return st;
            CHECK(DCCResetSPUDecoderSource(source_of(pHandle->pSPUSource)), "DCCResetSPUDecoderSource");
            // Listed as a data output although its profile is of the decoder type, the same kind
            // decoder_branch gives to played subpictures.
            RMlibplay_pes_output_handle* o = take(RMlibplay_output_type_data);
            if (o == nullptr) return RM_ERROR;
            o->handle[0] = dmx;
            pOutputs[made++] = o;
        }
        if (po.save_spu_file_handle != nullptr) {
            RMstatus st = save_output(true);
            if (st != RM_OK) return st;
        }
    }
    return RM_OK;
}

// Takes up an earlier index: loads its entries, moves the second file to the position they reach
// and reports the progress. RM_ERROR means only that the option was off; a failed load starts the
// index from 0 and still gives RM_OK.
RMstatus load_previous_index_entries(struct RMLibPlayHandle* pHandle)
{
    if (!pHandle->demux_options.load_previous_index_entries) return RM_ERROR;
    demux_context* d = tarvo_demux_context(pHandle);
    RMuint64 offset = 0;
    auto* index = static_cast<RMMpegSystemIndex*>(d->index2create_handle);
    if (RMMpegSystemIndex_load_partial_index(index, &offset) == RM_OK) {
        RMSeekFile(pHandle->demux_options.second_file_handle, static_cast<RMint64>(offset), 0);
    } else {
        // Discards whatever a failed load may have left in the offset, since the size and
        // percentage below are derived from it.
        offset = 0;
    }
    d->index2create_demuxed_size = offset;
    // Cleared after a failed load too, so the attempt is made once and not for each video PID.
    pHandle->demux_options.load_previous_index_entries = false;
    // The size test also guards the division below against zero.
    if (pHandle->profile.notify_progress_callback != nullptr && d->file_size != 0) {
        // Multiplying first keeps the fraction: 250 of 1000 gives 25000 / 1000 = 25, whereas 250 /
        // 1000 would already be 0.
        RMint64 percent = static_cast<RMint64>(offset * 100 / d->file_size);
        // Zero percent is worth a call only as the start notice: 5 of 1000 gives 0 and is reported
        // only if no start was notified before.
        if (percent != 0 || !d->index_creation_start_notified) {
            RMFPProgress p = {0, RMFP_progress_type_index_creation, RMFP_progress_info_type_percentage, percent};
            RMbool abort = 0;
            pHandle->profile.notify_progress_callback(pHandle->callback_context, &p, &abort);
            d->index_creation_start_notified = true;
        }
    }
    return RM_OK;
}
