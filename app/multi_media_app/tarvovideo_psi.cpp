// Video plug-in: the PAT and PMT callbacks (program choice, full and partial
// program change), set_pmt and the version filter of the section entries.
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "app/multi_media_app/tarvovideo_play.h"

namespace {

// Bits of command_mask that table handling switches on and off; notify_commands follows each
// change so that the application sees the new mask.
constexpr RMuint32 kSwitchProgram = 0x20000;
constexpr RMuint32 kSwitchVideo = 0x4000, kSwitchAudio = 0x8000, kSwitchSpu = 0x10000;
// 0x103 adds 0x1 (PAT), 0x2 (PMT) and 0x100 (custom PID). A full change keeps these entries, or no
// later table would reach the callbacks.
constexpr RMuint32 kPatPmtCustom = 0x103;

RMstatus notice(RMstatus st, const char* text)
{
    RMNOTIFY(nullptr, st, "%s", text);
    return st;
}

RMLibPlayHandle* handle_of(void* ctx)
{
    return static_cast<RMLibPlayHandle*>(ctx);
}

DCCDemuxTask* demux_task(RMLibPlayHandle* h)
{
    return h->pDemuxSource != nullptr ? static_cast<DCCDemuxTask*>(h->pDemuxSource->source) : nullptr;
}

// One section, joined when the output hands it over in two pieces.
const RMuint8* whole_section(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, std::vector<RMuint8>* joined,
                             RMuint32* size)
{
    *size = n1;
    // A section in one piece is returned in place, so it is valid only as long as the output's own
    // buffer. A null p2 or p1, or n2 of 0, takes this way with size n1.
    if (p2 == nullptr || n2 == 0 || p1 == nullptr) return p1;
    // Two pieces are copied in order: n1 = 100 and n2 = 84 give 184 bytes. The result points into
    // joined, so the caller's vector must outlive its use.
    joined->assign(p1, p1 + n1);
    joined->insert(joined->end(), p2, p2 + n2);
    *size = static_cast<RMuint32>(joined->size());
    return joined->data();
}

void save_piece(RMfile file, RMuint8* p, RMuint32 n, const char* text)
{
    if (file == nullptr || p == nullptr) return;
    RMuint32 written = 0;
    RMstatus st = RMWriteFile(file, p, n, &written);
    if (st != RM_OK) notice(st, text);
}

// Compares raw bytes up to the version field, so a PAT sent again with just a new version counts
// as unchanged. Both structures need zeroing before they are filled, or leftover bytes could look
// like a change.
bool same_pat(const DCCPATInfoType& a, const DCCPATInfoType& b)
{
    return memcmp(&a, &b, offsetof(DCCPATInfoType, version_number_current_next_indicator)) == 0;
}

// Works as same_pat does: a field added behind the version field would not take part and could not
// trigger a reload.
bool same_pmt(const DCCPMTInfoType& a, const DCCPMTInfoType& b)
{
    return memcmp(&a, &b, offsetof(DCCPMTInfoType, version_number_current_next_indicator)) == 0;
}

// Other kinds give 0, yet stream_profile still returns true for them, so its callers have to check
// the type themselves.
RMuint32 pid_type_of_kind(RMuint32 kind)
{
    switch (kind) {
    case DCCStreamKind_video:
        return RMFP_pid_type_video;
    case DCCStreamKind_audio:
        return RMFP_pid_type_audio;
    case DCCStreamKind_subpictures:
        return RMFP_pid_type_subpictures;
    case DCCStreamKind_teletext:
        return RMFP_pid_type_ttx;
    default:
        return 0;
    }
}

// The PID profile of stream i of the PMT: false when its type is unknown or
// the library cannot play it.
bool stream_profile(RMLibPlayHandle* h, const DCCPMTStreamInfo& s, RMlibplay_pid_profile* p)
{
    RMuint32 streamType = 0;
    // The raw stream_type is not always enough: 0x06, private PES data, names no codec. The
    // descriptors are therefore read as well to get the library's type.
    if (RMvdemuxM2TGetStreamTypeWithDescriptor(s.stream_descriptor_buffer, s.stream_descriptor_buffer_size,
                                               s.stream_type, &streamType, h->demux_options.ts_skip, 0) != RM_OK) {
        return false;
    }
    RMLibPlayStreamProfile sp = {};
    if (rmlibplay_demux_common_get_profile_from_stream_type(h, streamType, 0, 0, &sp, 0) != RM_OK) return false;
    *p = RMlibplay_pid_profile{};
    p->type = pid_type_of_kind(sp.kind);
    p->pid = s.elementary_pid;
    if (sp.kind == DCCStreamKind_video) p->profile.video = sp.video;
    if (sp.kind == DCCStreamKind_audio) p->profile.audio = sp.audio;
    if (sp.kind == DCCStreamKind_subpictures) p->profile.spu = sp.spu;
    return true;
}

RMlibplay_pid_handle* first_entry_with_pid(tarvovideo_context* t, RMuint32 pid)
{
    // A null handle marks a free slot, whose old PID must not match. The result points into the
    // list itself, not to a copy.
    for (auto& e : t->pid_handle_list) {
        if (e.handle != nullptr && e.profile.pid == pid) return &e;
    }
    return nullptr;
}

// True when the new PMT still carries the playing video and audio PIDs with
// the same codecs (a partial change).
bool keeps_playing_streams(RMLibPlayHandle* h, const DCCPMTInfoType& pmt)
{
    tarvovideo_context* t = tarvo_context(h);
    bool keepVideo = false, keepAudio = false;
    // set_pmt clears pmt_received, so the first PMT after a program choice gives a full change
    // even if it happens to carry the same PIDs.
    if (!t->pmt_received || pmt.count == 0) return false;
    for (RMuint32 i = 0; i < pmt.count; ++i) {
        const DCCPMTStreamInfo& s = pmt.stream[i];
        RMint32 pid = s.elementary_pid;
        // A current stream of -1, as stop_for_full_change leaves it, equals no PID and so is not
        // kept.
        bool isVideo = pid == h->current_stream_id.video, isAudio = pid == h->current_stream_id.audio;
        if (!isVideo && !isAudio) continue;
        RMlibplay_pid_handle* e = first_entry_with_pid(t, s.elementary_pid);
        RMlibplay_pid_profile p;
        if (e == nullptr || !stream_profile(h, s, &p) || p.type != e->profile.type) continue;
        // The same PID with a new codec does not count: video that stays on PID 0x100 but goes
        // from MPEG-2 to H.264 leaves keepVideo false.
        if (isVideo && p.type == RMFP_pid_type_video && p.profile.video.Codec == e->profile.profile.video.Codec) {
            keepVideo = true;
        }
        if (isAudio && p.type == RMFP_pid_type_audio && p.profile.audio.Codec == e->profile.profile.audio.Codec) {
            keepAudio = true;
        }
    }
    // Both are required, so a program without video or without audio gets a full change for each
    // new PMT.
    return keepVideo && keepAudio;
}

bool listed_in_stream_info(RMLibPlayHandle* h, RMuint32 pid)
{
    const RMLibPlayStreamInfo* si = h->pStreamInfo;
    if (si == nullptr || si->pAudio == nullptr) return false;
    for (RMuint32 k = 0; k < si->AudioStreamCount; ++k) {
        if (si->pAudio[k].PID == pid) return true;
    }
    return false;
}

void notify_commands(RMLibPlayHandle* h)
{
    if (h->profile.notify_available_commands != nullptr) {
        h->profile.notify_available_commands(h->callback_context, h->command_mask);
    }
}

bool recording_on(RMLibPlayHandle* h)
{
    return h->demux_options.tsdump_file_handle != nullptr || h->demux_options.tsout != 0;
}

// Ties the open PID entries to the recording output. Running it after each accepted PMT lets new
// streams join a recording in progress. It stops at the first failure and leaves earlier
// connections in place.
RMstatus connect_recording(RMLibPlayHandle* h)
{
    RMlibplay_pid_output_handle* rec =
        find_output_handle_from_pid_type(h, RMFP_pid_type_ts, RMlibplay_output_type_data);
    if (rec == nullptr) return notice(RM_ERROR, "TS recording output not found\n");
    for (auto& e : tarvo_context(h)->pid_handle_list) {
        if (e.handle == nullptr) continue;
        switch (e.profile.type) {
        case RMFP_pid_type_pat:
        case RMFP_pid_type_pmt:
        case RMFP_pid_type_video:
        case RMFP_pid_type_audio:
        case RMFP_pid_type_subpictures:
        case RMFP_pid_type_pcr:
        case RMFP_pid_type_ttx: {
            RMstatus st = DCCConnectOutputToPIDEntry(rec->handle[0], e.handle);
            if (st != RM_OK) return st;
            break;
        }
        default:
            break;
        }
    }
    return RM_OK;
}

// The PID entries of the PMT's streams and PCR, the active decoder PIDs and,
// after a full change, their outputs.
RMstatus create_pids_from_pmt(RMLibPlayHandle* h, bool full)
{
    tarvovideo_context* t = tarvo_context(h);
    demux_context* d = tarvo_demux_context(h);
    DCCPMTInfoType& pmt = t->pmt_info;
    if (pmt.count == 0) return notice(RM_ERROR, "create_pids_from_pmt: Emtpy PMT\n");
    pmt.update = false;

    // Holds the mask bits of the types that already have their decoder PID. A full change starts
    // with none, so the first stream of each type is taken; a partial one starts with all bits
    // set, so the playing PIDs stay.
    RMuint32 enabled = full ? 0 : 0xFFFFFFFFu;
    bool textSubs = h->playback_options.text_subs.count > 0;
    if (textSubs) {
        // Text subtitles replace subtitle streams: 100000 is above the largest 13-bit PID, 8191,
        // so no stream matches it, and bit 0x10 keeps the loop from choosing one.
        set_active_decoder_pid(h, RMFP_pid_type_subpictures, 100000);
        enabled |= 0x10;
    }
    bool streamInfoAudioMet = false;
    RMuint32 videos = 0, audios = 0, spus = 0;
    // Runs one pass more than there are streams: with count 3, passes 0 to 2 take the streams and
    // pass 3 takes the PCR PID.
    for (RMuint32 i = 0; i <= pmt.count && i <= DCC_PMT_MAX_STREAMS; ++i) {
        RMlibplay_pid_profile p = {};
        if (i < pmt.count) {
            if (!stream_profile(h, pmt.stream[i], &p)) continue;
        } else {
            RMuint16 pcr = pmt.pcr_pid;
            // A forced PCR PID wins over the PMT's. PID 0 belongs to the PAT, and MPEG-2 uses
            // 0x1FFF for a program without a PCR.
            if ((d->forced_pids_mask & 0x40) != 0 || pcr == 0 || pcr == 0x1FFF) continue;
            RMstatus st = RUASetProperty(h->pRUA, DCCGetDemuxTaskModuleId(demux_task(h)),
                                         RMDemuxTaskPropertyID_PidBankPCRPid, &pcr, sizeof pcr, 0);
            if (st != RM_OK) return st;
            if (first_entry_with_pid(t, pcr) != nullptr) continue;  // the PCR travels in another stream
            p.type = RMFP_pid_type_pcr;
            p.pid = pcr;
            if (t->pDCCTSOutEntry != nullptr) {
                st = DCCSetTSOutPcrPid(t->pDCCTSOutEntry, pcr);
                if (st != RM_OK) return st;
            }
        }
        RMuint32 bit = get_pid_mask_from_type(p.type);
        // Bits 0x1 and 0x2 are the PAT and PMT, whose entries must not be replaced by a program's
        // stream.
        if (bit == 0 || (bit & 0x3) != 0) continue;
        RMstatus st = create_pid(h, &p, false);
        if (st != RM_OK) return st;
        if (p.type == RMFP_pid_type_audio && !streamInfoAudioMet && listed_in_stream_info(h, p.pid)) {
            // Audio listed in the stream information is preferred even over audio already chosen.
            // If 0x101 is unlisted and 0x102 listed, a full change activates 0x101, then clears
            // bit 0x8 here and activates 0x102. Only the first listed PID does this.
            enabled &= ~0x8u;
            streamInfoAudioMet = true;
        }
        if ((bit & enabled) == 0 && (bit & d->forced_pids_mask) == 0) {
            st = set_active_decoder_pid(h, p.type, p.pid);
            if (st != RM_OK) return st;
            enabled |= bit;
        }
        if (p.type == RMFP_pid_type_video) ++videos;
        if (p.type == RMFP_pid_type_audio) ++audios;
        if (p.type == RMFP_pid_type_subpictures) ++spus;
    }

    RMuint32& allowed = h->command_mask;
    // Switching video or audio needs at least two streams, while one subtitle stream, or text
    // subtitles alone, is enough for the subtitle switch.
    allowed = videos >= 2 ? allowed | kSwitchVideo : allowed & ~kSwitchVideo;
    allowed = audios >= 2 ? allowed | kSwitchAudio : allowed & ~kSwitchAudio;
    allowed = spus > 0 || textSubs ? allowed | kSwitchSpu : allowed & ~kSwitchSpu;
    notify_commands(h);

    if (recording_on(h)) {
        RMstatus st = connect_recording(h);
        if (st != RM_OK) return st;
    }
    if (!full) return RM_OK;
    // 0xFFFFFFFC leaves out the PAT and PMT bits. Forced video and audio are left out too, because
    // stop_for_full_change did not stop their decoders.
    RMuint32 outputs = 0xFFFFFFFCu;
    if ((d->forced_pids_mask & 0x4) != 0) outputs &= ~0x4u;
    if ((d->forced_pids_mask & 0x8) != 0) outputs &= ~0x8u;
    return manage_pids_outputs(h, outputs, nullptr, 0);
}

RMstatus pmt_failure(RMLibPlayHandle* h, RMstatus st)
{
    notice(st, "create_pids_from_pmt\n");
    tarvo_context(h)->quit_with_error = 1;
    return st;
}

RMstatus seek_to_start(RMLibPlayHandle* h)
{
    RMLibPlaySeek seek = {0, h->demux_options.start_offset};
    return rmlibplay_demux_common_seek_in_file(h, &seek, h->playback_options.accurate_seek);
}

// Stops only what the new program replaces. With just video forced (0x4), the mask holds STC,
// audio and demux while the video decoder goes on. Unforced current streams become -1 so that no
// old PID is taken for a playing one.
RMstatus stop_for_full_change(RMLibPlayHandle* h)
{
    demux_context* d = tarvo_demux_context(h);
    RMuint32 forced = d->forced_pids_mask;
    RMuint32 mask = TARVO_DEVICE_STC;
    if ((forced & 0x4) == 0) {
        h->current_stream_id.video = -1;
        mask |= TARVO_DEVICE_VIDEO;
    }
    if ((forced & 0x8) == 0) {
        h->current_stream_id.audio = -1;
        mask |= TARVO_DEVICE_AUDIO;
    }
    if (h->playback_options.text_subs.count == 0 && (forced & 0x10) == 0) h->current_stream_id.subtitles = -1;
    if ((forced & 0x40) == 0) mask |= TARVO_DEVICE_DEMUX;
    d->current_ttx_pid = 0;
    d->current_pcr_pid = 0;
    RMstatus st = Stop(h, mask, DCCStopMode_LastFrame, true, false);
    if (st != RM_OK) {
        notice(st, "Stop\n");
        tarvo_context(h)->quit_with_error = 1;
    }
    return st;
}

}  // namespace

// A changed PAT selects a program index from the options, starts that program through set_pmt and
// updates the program switch command. An unchanged one goes straight to the version filter. The
// streams are opened later, in PMTCallback.
RMstatus PATCallback(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx)
{
    RMLibPlayHandle* h = handle_of(ctx);
    tarvovideo_context* t = tarvo_context(h);
    save_piece(h->demux_options.save_pat_file_handle, p1, n1, "RMWriteFile in PATCallback\n");

    std::vector<RMuint8> joined;
    RMuint32 size = 0;
    const RMuint8* sec = whole_section(p1, n1, p2, n2, &joined, &size);
    DCCPATInfoType pat;
    // Bytes the parser does not write need a fixed value for the comparison in same_pat.
    memset(&pat, 0, sizeof pat);
    RMstatus st = DCCParsePAT(sec, size, &pat);
    if (st != RM_OK) return notice(st, "DCCParsePAT\n");

    if (!same_pat(pat, t->pat_info)) {
        t->pat_info = pat;
        if (h->profile.notify_pat != nullptr) {
            // The list lives on the stack, so the application must copy what it wants to keep
            // before its callback returns.
            RMFPPATEntry entries[DCC_PAT_MAX_PROGRAMS];
            for (RMuint32 i = 0; i < pat.count; ++i) entries[i] = {pat.program_number[i], pat.program_map_pid[i]};
            RMFPPAT info = {pat.count, entries};
            h->profile.notify_pat(h->callback_context, &info);
        }
        // Program number 0 points to the network information table, so a PAT with that entry alone
        // has nothing to play.
        if (pat.count == 0 || (pat.count == 1 && pat.program_number[0] == 0)) {
            return notice(RM_ERROR, "PAT contains no valid PMT\n");
        }
        const RMFPDemuxOptions& o = h->demux_options;
        t->pmt_index = o.pmt_index;
        if (o.pmt_pid != 0) {
            for (RMuint32 i = 0; i < pat.count; ++i) {
                if (pat.program_map_pid[i] == o.pmt_pid) t->pmt_index = i;
            }
        }
        if (t->pmt_index >= pat.count) {
            RMNOTIFY(nullptr, RM_ERROR, "Invalid PMT index (%ld), setting pmt_index=0\n",
                     static_cast<long>(t->pmt_index));
            t->pmt_index = 0;
        }
        // Steps over the network entry: index 0 with programs 0, 1 and 2 becomes 1. The modulo
        // wraps from the last entry to the first.
        if (pat.program_number[t->pmt_index] == 0) t->pmt_index = (t->pmt_index + 1) % pat.count;

        // With a PMT PID given in the options, init_pid_table has already created the PMT entry,
        // so just the index is kept in step here.
        if (o.pmt_pid == 0) {
            if (o.default_pmt_pid != 0) {
                for (RMuint32 i = 0; i < pat.count; ++i) {
                    if (pat.program_map_pid[i] == o.default_pmt_pid) {
                        t->pmt_index = i;
                        break;
                    }
                }
            }
            RMuint16 pmtPid = pat.program_map_pid[t->pmt_index];
            if (pmtPid != 0) {
                st = set_pmt(h, pmtPid);
                if (st != RM_OK) notice(RM_ERROR, "Error setting PMT, try next one\n");
            } else {
                notice(RM_ERROR, "Null PMT PID, try next one\n");
            }
            // A network entry in front of one program still leaves nothing to switch to. Writing a
            // dump file also bars switching.
            bool single = pat.count < 2 || (pat.count == 2 && pat.program_number[0] == 0);
            if (single || o.tsdump_file_handle != nullptr) {
                h->command_mask &= ~kSwitchProgram;
            } else {
                h->command_mask |= kSwitchProgram;
            }
            notify_commands(h);
            // A seekable file is rewound so that packets read while the PAT was being looked for
            // are read again for this program.
            if (!h->playback_options.linear_mode && !t->first_pmt_received) {
                st = seek_to_start(h);
                if (st != RM_OK) {
                    notice(st, "error seeking file to beginning after PAT detection\n");
                    t->quit_with_error = 1;
                    return st;
                }
            }
        }
    }

    // Bit 0x1 of the option covers the PAT and bit 0x2 the PMT. The filter is given the version
    // just handled, changed content or not.
    if ((h->demux_options.section_filter_based_on_new_version & 0x1) != 0) {
        st = update_section_filter_version(h, RMlibplay_section_type_pat, false,
                                           pat.version_number_current_next_indicator);
        if (st != RM_OK) notice(st, "update_section_filter_version\n");
    }
    return st;
}

// Sorts a new PMT into a partial change, where the playing decoders go on, or a full one, where
// they stop, old entries are deleted and outputs are set up again. A repeated PMT just refreshes
// the version filter, unless force_reload_pmt is set.
RMstatus PMTCallback(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx)
{
    RMLibPlayHandle* h = handle_of(ctx);
    tarvovideo_context* t = tarvo_context(h);
    demux_context* d = tarvo_demux_context(h);
    save_piece(h->demux_options.save_pmt_file_handle, p1, n1, "RMWriteFile in PMTCallback\n");

    std::vector<RMuint8> joined;
    RMuint32 size = 0;
    const RMuint8* sec = whole_section(p1, n1, p2, n2, &joined, &size);
    std::unique_ptr<DCCPMTInfoType> pmt(new DCCPMTInfoType());
    RMstatus parsed = DCCParsePMT(sec, size, pmt.get());
    if (parsed != RM_OK) return notice(parsed, "DCCParsePMT: Invalid PMT\n");

    if (!same_pmt(*pmt, t->pmt_info) || d->force_reload_pmt) {
        // Has to come before delete_pids, because it compares the new streams with the entries
        // still in pid_handle_list.
        bool full = !keeps_playing_streams(h, *pmt);
        t->pmt_info = *pmt;
        d->force_reload_pmt = false;
        if (h->profile.notify_pmt != nullptr) {
            RMFPPMTEntry entries[DCC_PMT_MAX_STREAMS];
            for (RMuint32 i = 0; i < pmt->count; ++i) {
                entries[i] = {static_cast<RMuint8>(pmt->stream[i].stream_type), pmt->stream[i].elementary_pid};
            }
            RMFPPMT info = {pmt->program_number, pmt->pcr_pid, pmt->count, entries};
            h->profile.notify_pmt(h->callback_context, &info);
        }
        d->metadata_notified = false;
        h->notify_streams_properties = true;

        RMstatus st = RM_OK;
        if (full) {
            st = stop_for_full_change(h);
            if (st != RM_OK) return st;
            // Comes after the stop, so no decoder is running on an entry that goes away. Forced
            // video (0x4) makes the kept mask 0x107.
            st = delete_pids(h, ~(d->forced_pids_mask | kPatPmtCustom));
            if (st != RM_OK) {
                notice(st, "_delete_pid_related_tables\n");
                return pmt_failure(h, st);
            }
        }
        st = create_pids_from_pmt(h, full);
        if (st != RM_OK) return pmt_failure(h, st);

        // Happens once per run: packets that passed while the PIDs were unknown are read again.
        // The flag is set before the seek, so the tables met again after it do not cause another
        // rewind.
        if (!h->playback_options.linear_mode && h->file != nullptr && !t->first_pmt_received) {
            t->first_pmt_received = true;
            st = seek_to_start(h);
            if (st != RM_OK) {
                notice(st, "error seeking file to beginning after PMT detection\n");
                t->quit_with_error = 1;
                return st;
            }
            st = Play(h, TARVO_DEVICE_DEMUX, 0);
            if (st != RM_OK) {
                notice(st, "Play\n");
                t->quit_with_error = 1;
                return st;
            }
        }
        if (h->demux_options.tsdump_file_handle != nullptr) d->create_tsdump = true;
        if (full) {
            RMFPPlaybackCommand init = {};
            init.command = RMLibPlay_command_type_Init;
            init.speed = t->speed;
            process_key(h, &init, 0, 0);
        }
        t->pmt_received = true;
    }

    if ((h->demux_options.section_filter_based_on_new_version & 0x2) != 0) {
        RMstatus st = update_section_filter_version(h, RMlibplay_section_type_pmt, false,
                                                    pmt->version_number_current_next_indicator);
        if (st != RM_OK) notice(st, "update_section_filter_version\n");
        return st;
    }
    return parsed;
}

// Selects a program by its PMT PID or, with 0, the next one in the PAT, wrapping from index 2 of 3
// to 0. An unlisted PID returns before anything is stopped or changed.
RMstatus set_pmt(struct RMLibPlayHandle* pHandle, RMuint32 pmtPid)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    const DCCPATInfoType& pat = t->pat_info;
    if (pat.count == 0) return notice(RM_ERROR, "set_pmt : no PAT available\n");
    if (pmtPid != 0) {
        RMuint32 i = 0;
        while (i < pat.count && pat.program_map_pid[i] != pmtPid) ++i;
        if (i == pat.count) {
            RMNOTIFY(nullptr, RM_ERROR, "set_pmt : PMT PID 0x%x not found\n", static_cast<unsigned>(pmtPid));
            return RM_ERROR;
        }
        t->pmt_index = i;
    } else {
        t->pmt_index = (t->pmt_index + 1) % pat.count;
    }
    RMstatus st = Stop(pHandle, TARVO_DEVICES_ALL_BUT_SPU, DCCStopMode_LastFrame, false, true);
    if (st != RM_OK) return notice(st, "Stop\n");
    if (pat.program_number[t->pmt_index] == 0) t->pmt_index = (t->pmt_index + 1) % pat.count;

    // Zeroed so that the next PMT differs from the stored one and is handled even when the same
    // program is chosen again.
    memset(&t->pmt_info, 0, sizeof t->pmt_info);
    // Has to be asked before create_pid adds the entry; the output is set up only if there was no
    // PMT entry.
    bool hadPmt = get_pid_profile_from_pid_type(pHandle, RMFP_pid_type_pmt) != nullptr;
    RMlibplay_pid_profile p = {};
    p.type = RMFP_pid_type_pmt;
    p.pid = pat.program_map_pid[t->pmt_index];
    st = create_pid(pHandle, &p, false);
    if (st != RM_OK) return notice(st, "create_pid\n");
    if (!hadPmt) {
        st = manage_pids_outputs(pHandle, 0x2, nullptr, 0);
        if (st != RM_OK) return notice(st, "create_pid\n");
    }
    // The new program's PMT may carry the version number the filter holds from the old one, so
    // version matching is cleared before Play.
    st = update_section_filter_version(pHandle, RMlibplay_section_type_pmt, true, 0);
    if (st != RM_OK) notice(st, "update_section_filter_version\n");
    st = Play(pHandle, TARVO_DEVICE_DEMUX, 0);
    if (st == RM_OK) {
        t->pmt_received = false;
    } else {
        notice(st, "Play\n");
    }
    return st;
}

// Copies the shared table row and changes byte 5 of the copy alone, so the row stays usable for
// later calls. The section entry must already be open, otherwise the result is RM_ERROR.
RMstatus update_section_filter_version(struct RMLibPlayHandle* pHandle, RMuint32 sectionType, RMbool reset,
                                       RMuint8 version)
{
    if (sectionType != RMlibplay_section_type_pat && sectionType != RMlibplay_section_type_pmt) return RM_ERROR;
    const RMlibplay_section_entry_parameters* row = nullptr;
    for (auto& r : RMlibplay_section_parameters1) {
        if (r.type == sectionType) {
            row = &r;
            break;
        }
    }
    RMlibplay_section_handle* entry = nullptr;
    for (auto& s : tarvo_context(pHandle)->section_handle_list) {
        if (s.handle != nullptr && s.type == sectionType) {
            entry = &s;
            break;
        }
    }
    if (row == nullptr || entry == nullptr) return RM_ERROR;
    DCCSectionEntryProfile profile = {};
    profile.type = 0;
    profile.match = row->section_entry;
    if (reset) {
        profile.match.mask[5] = 0;
        profile.match.mode[5] = 0;
        profile.match.comp[5] = 0;
    } else {
        // Byte 5 of a PSI section holds two reserved bits, five version bits and the current/next
        // bit; 0x3F picks the last six. Version 3, current, is 0xC7 in the stream and 0x07 under
        // this mask.
        profile.match.mask[5] = 0x3F;
        profile.match.mode[5] = 0xC0;
        profile.match.comp[5] = version;
    }
    RMstatus st = DCCSetSectionEntry(entry->handle, &profile);
    if (st != RM_OK) notice(st, "DCCSetSectionEntry");
    return st;
}
