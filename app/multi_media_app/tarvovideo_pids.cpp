// Video plug-in: the query, the PID table (create, delete, active decoder
// PID, lookups) and enabling, disabling and flushing outputs by type.
#include <cstring>

#include "app/multi_media_app/tarvovideo.h"

namespace {

// Marks that no slot holds the PMT. Zero could not serve, because slot 0 is a valid position.
constexpr RMuint32 kNoPmtSlot = 0xFFFFFFFFu;

// The handle alone decides whether a slot is taken, so zeroing a slot frees it and a slot must not
// get its handle before the open succeeds.
bool used(const RMlibplay_pid_handle& e)
{
    return e.handle != nullptr;
}

// Gives null when no demultiplexer source is attached; callers here pass the result on without
// testing it.
DCCDemuxTask* demux_task(RMLibPlayHandle* h)
{
    return h->pDemuxSource != nullptr ? static_cast<DCCDemuxTask*>(h->pDemuxSource->source) : nullptr;
}

// Starts from a zeroed structure, so fields not set here go to the driver as zero. The input type
// option is reduced to 0 or 1: an option value of 3 gives 1.
DCCDemuxTaskPidEntryProfile entry_profile(RMLibPlayHandle* h, RMuint16 pid, RMuint32 type)
{
    DCCDemuxTaskPidEntryProfile p = {};
    p.pid = pid;
    p.input_type = h->demux_options.pes_pid_entry_input_type != 0 ? 1 : 0;
    p.flags = 6;
    p.enable = true;
    p.type = type;
    return p;
}

// This overload and the next hide where the type is stored, which lets enable_disable_entries
// serve the PID and the PES table with one body.
RMuint32 entry_type(const RMlibplay_pid_handle& e)
{
    return e.profile.type;
}

RMuint32 entry_type(const RMlibplay_pes_handle& e)
{
    return e.type;
}

// Recording counts as on with either an open dump file or a TS output. delete_pids then has one
// more output to disconnect.
bool recording_on(RMLibPlayHandle* h)
{
    return h->demux_options.tsdump_file_handle != nullptr || h->demux_options.tsout != 0;
}

}  // namespace

struct demux_context* tarvo_demux_context(struct RMLibPlayHandle* pHandle)
{
    return static_cast<demux_context*>(pHandle->pMainContext);
}

// Both context pointers must be set before this is called, since neither step checks for null.
// Nearly every function of the plug-in starts here.
struct tarvovideo_context* tarvo_context(struct RMLibPlayHandle* pHandle)
{
    return static_cast<tarvovideo_context*>(tarvo_demux_context(pHandle)->specific_context);
}

extern "C" RMstatus rmlibplay_query_tarvovideo(struct RMLibPlayHandle* pHandle,
                                               struct RMLibPlayHandlerProfile* pProfile)
{
    if (pHandle == nullptr) {
        RMNOTIFY(nullptr, RM_FATALINVALIDPOINTER, "got NULL pointer for %s\n", "pHandle");
        return RM_FATALINVALIDPOINTER;
    }
    // The magic is checked before the other handle fields are relied on. The signature is then
    // cleared even if the application type turns out not to match, so a caller must look at the
    // status and not at the profile.
    if (pHandle->profile.magic != RMmagic("01pl")) return RM_ERROR;
    if (pProfile != nullptr) pProfile->Signature = 0;
    return pHandle->application_type == RMFP_application_type_TARVO_VIDEO ? RM_OK : RM_ERROR;
}

// The result points into the table itself: it shows later changes to the slot and goes blank when
// delete_pids clears it. The first slot of the type wins, and null means there is none.
extern "C" struct RMlibplay_pid_profile* get_pid_profile_from_pid_type(struct RMLibPlayHandle* pHandle, RMuint32 type)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    for (auto& e : t->pid_handle_list) {
        if (e.profile.type == type) return &e.profile;
    }
    return nullptr;
}

// The bits are combined into the masks of delete_pids and flush_pid_outputs: 0x14 is video (0x4)
// plus subpictures (0x10). BIFS, OD, TS and input record share 0x80 and can only be selected
// together. An unknown type gives 0, which no mask selects, not even 0xFFFFFFFF.
RMuint32 get_pid_mask_from_type(RMuint32 type)
{
    switch (type) {
    case RMFP_pid_type_pat:
        return 0x1;
    case RMFP_pid_type_pmt:
        return 0x2;
    case RMFP_pid_type_video:
        return 0x4;
    case RMFP_pid_type_audio:
        return 0x8;
    case RMFP_pid_type_subpictures:
        return 0x10;
    case RMFP_pid_type_ttx:
        return 0x20;
    case RMFP_pid_type_pcr:
        return 0x40;
    case RMFP_pid_type_bifs:
    case RMFP_pid_type_od:
    case RMFP_pid_type_ts:
    case RMFP_pid_type_input_record:
        return 0x80;
    case RMFP_pid_type_custom:
        return 0x100;
    default:
        return 0;
    }
}

// Finds a slot, then either retargets the PMT entry, shares the handle of an entry on the same
// PID, or opens a new one. The slot is filled only at the end, so a failed open leaves it free.
RMstatus create_pid(struct RMLibPlayHandle* pHandle, const struct RMlibplay_pid_profile* pProfile, RMbool forced)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    RMuint32 slot = TARVO_MAX_PIDS;
    DCCDemuxTaskPidEntry* existing = nullptr;
    bool pmt = pProfile->type == RMFP_pid_type_pmt;
    // There is a single PMT entry. Once its slot is recorded, a new PMT PID reuses that slot and
    // handle instead of taking another, and the search for a free slot is skipped.
    if (pmt && t->position_of_pmt_pid_in_pid_handle_list != kNoPmtSlot &&
        t->position_of_pmt_pid_in_pid_handle_list < TARVO_MAX_PIDS) {
        slot = t->position_of_pmt_pid_in_pid_handle_list;
        existing = t->pid_handle_list[slot].handle;
    } else {
        bool clone = false;
        // The scan covers the whole table even after a free slot is found, because a duplicate may
        // sit further on. TARVO_MAX_PIDS in slot means none is free yet, and the lowest free index
        // is kept.
        for (RMuint32 i = 0; i < TARVO_MAX_PIDS; ++i) {
            RMlibplay_pid_handle& e = t->pid_handle_list[i];
            if (!used(e)) {
                if (slot == TARVO_MAX_PIDS) slot = i;
                continue;
            }
            if (e.profile.pid != pProfile->pid) continue;
            // Same PID and same type is a repeat request. Same PID with another type, such as PCR
            // carried on the video PID, reuses the open handle, so two slots then hold one driver
            // entry.
            if (e.profile.type == pProfile->type) {
                clone = true;
            } else {
                existing = e.handle;
            }
        }
        // This test precedes the one for a full table, so repeating a known PID succeeds even with
        // no slot left. The existing slot keeps its profile and its forced flag.
        if (clone) return RM_OK;
        if (slot == TARVO_MAX_PIDS) {
            RMNOTIFY(nullptr, RM_ERROR, "create_pid : not more PID table entry available\n");
            return RM_ERROR;
        }
        if (used(t->pid_handle_list[slot])) {
            RMNOTIFY(nullptr, RM_ERROR, "create_pid : PID entry not free\n");
            return RM_ERROR;
        }
    }
    RMlibplay_pid_handle& e = t->pid_handle_list[slot];
    if (existing != nullptr && pmt) {
        // Only the PID of the stored profile changes; its other fields stay as they were when the
        // slot was filled.
        e.profile.pid = pProfile->pid;
        DCCDemuxTaskPidEntryProfile p = entry_profile(pHandle, pProfile->pid, 0);
        RMstatus st = DCCSetPidEntry(existing, &p);
        if (st != RM_OK) RMNOTIFY(nullptr, st, "DCCSetPidEntry\n");
        return st;
    }
    if (existing == nullptr) {
        DCCDemuxTaskPidEntryProfile p = entry_profile(pHandle, pProfile->pid, pProfile->type);
        RMstatus st = DCCOpenPidEntry(demux_task(pHandle), &p, &existing);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "DCCOpenPidEntry\n");
            return st;
        }
        if (pmt && t->position_of_pmt_pid_in_pid_handle_list == kNoPmtSlot) {
            t->position_of_pmt_pid_in_pid_handle_list = slot;
        }
        // The application is told only about newly opened driver entries; a slot that shares a
        // handle raises no notification.
        if (pHandle->profile.notify_pid_creation != nullptr) {
            RMFPPID info = {0, existing};
            pHandle->profile.notify_pid_creation(pHandle->callback_context, &info);
        }
    }
    e.forced_by_command_line = forced;
    e.handle = existing;
    e.profile = *pProfile;
    return RM_OK;
}

// Removes the entries whose type is in the mask, sparing those forced by the command line. Each is
// disconnected from its outputs first, then closed, then cleared. The first failure ends the loop,
// so entries already handled stay deleted while the failing one and those after it remain.
RMstatus delete_pids(struct RMLibPlayHandle* pHandle, RMuint32 mask)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    for (RMuint32 i = 0; i < TARVO_MAX_PIDS; ++i) {
        RMlibplay_pid_handle& e = t->pid_handle_list[i];
        if (!used(e) || e.forced_by_command_line || (get_pid_mask_from_type(e.profile.type) & mask) == 0) continue;
        for (auto* out : e.output_handle_list) {
            if (out == nullptr) continue;
            for (auto* dmx : out->handle) {
                if (dmx == nullptr) continue;
                RMstatus st = DCCDisconnectOutputFromPIDEntry(dmx, e.handle);
                if (st != RM_OK) {
                    RMNOTIFY(nullptr, st, "DCCDisconnectOutputFromPIDEntry\n");
                    return st;
                }
            }
        }
        // The recording output takes these types too, without being in the entry's own output
        // list, so it has to be disconnected separately.
        if (recording_on(pHandle)) {
            RMlibplay_pid_output_handle* rec =
                find_output_handle_from_pid_type(pHandle, RMFP_pid_type_ts, RMlibplay_output_type_data);
            if (rec == nullptr) {
                RMNOTIFY(nullptr, RM_ERROR, "TS recording output not found\n");
                return RM_ERROR;
            }
            switch (e.profile.type) {
            case RMFP_pid_type_pat:
            case RMFP_pid_type_pmt:
            case RMFP_pid_type_video:
            case RMFP_pid_type_audio:
            case RMFP_pid_type_subpictures:
            case RMFP_pid_type_pcr:
            case RMFP_pid_type_ttx: {
                RMstatus st = DCCDisconnectOutputFromPIDEntry(rec->handle[0], e.handle);
                if (st != RM_OK) return st;
                break;
            }
            default:
                break;
            }
        }
        // A handle may be held by several slots, and only the last one closes it. With video and
        // PCR on one PID, mask 0x4 clears the video slot and leaves the handle open for PCR. Mask
        // 0x44 removes both: the first is already zeroed when the second is examined, so the
        // second finds no sharer and closes it.
        bool shared = false;
        for (RMuint32 k = 0; k < TARVO_MAX_PIDS; ++k) {
            if (k != i && t->pid_handle_list[k].handle == e.handle) shared = true;
        }
        if (!shared) {
            RMstatus st = DCCClosePidEntry(e.handle);
            if (st != RM_OK) {
                RMNOTIFY(nullptr, st, "DCCClosePidEntry\n");
                return st;
            }
        }
        // The recorded position must go with the slot, or the next create_pid for a PMT would
        // treat an empty slot as its entry.
        if (t->position_of_pmt_pid_in_pid_handle_list == i) t->position_of_pmt_pid_in_pid_handle_list = kNoPmtSlot;
        memset(&e, 0, sizeof e);
    }
    return RM_OK;
}

// Marks the entry of the given PID as playing and the others of that type as not playing, then
// records the PID as current. With audio entries 0x101 and 0x102 and pid 0x102, the first only
// loses its playing flag, while the second gets it and stores 0x102.
RMstatus set_active_decoder_pid(struct RMLibPlayHandle* pHandle, RMuint32 type, RMuint32 pid)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    demux_context* d = tarvo_demux_context(pHandle);
    const RMFPPlaybackOptions& po = pHandle->playback_options;
    for (auto& e : t->pid_handle_list) {
        if (!used(e) || e.profile.type != type) continue;
        RMuint32* field = nullptr;
        RMint32* sfield = nullptr;
        bool send = true;
        switch (type) {
        case RMFP_pid_type_video:
            sfield = &pHandle->current_stream_id.video;
            send = po.send_video;
            break;
        case RMFP_pid_type_audio:
            sfield = &pHandle->current_stream_id.audio;
            send = po.send_audio;
            break;
        case RMFP_pid_type_subpictures:
            sfield = &pHandle->current_stream_id.subtitles;
            // Subpictures need both options and a PID below 100000; otherwise the current subtitle
            // id becomes 0.
            send = pid < 100000 && po.enable_spu && po.send_spu;
            break;
        case RMFP_pid_type_pcr:
            field = &d->current_pcr_pid;
            break;
        case RMFP_pid_type_ttx:
            field = &d->current_ttx_pid;
            send = pHandle->demux_options.TeletextMode != RMFPTeletextMode_Disabled;
            break;
        default:
            return RM_OK;
        }
        RMuint32 value = 0;
        if (send && e.profile.pid == pid) {
            e.playing = true;
            value = pid;
        } else {
            e.playing = false;
        }
        // An entry that merely does not match must not write, or it would overwrite the id stored
        // by the matching one with 0. If sending is off, 0 is written whichever PID was asked for.
        // If sending is on and nothing matches, the old id stays.
        if (!send || e.profile.pid == pid) {
            if (field != nullptr) *field = value;
            if (sfield != nullptr) *sfield = static_cast<RMint32>(value);
        }
    }
    return RM_OK;
}

// An output counts as open when its first handle is set. Both the PID type and the output kind
// must match, and null tells the caller that there is no such output.
struct RMlibplay_pid_output_handle* find_output_handle_from_pid_type(struct RMLibPlayHandle* pHandle, RMuint32 type,
                                                                     RMuint32 kind)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    for (auto& o : t->pid_output_handle_list) {
        if (o.handle[0] != nullptr && o.profile.pid_profile.type == type && o.profile.type == kind) return &o;
    }
    return nullptr;
}

namespace {

// Enables or disables every demultiplexer output of the entries of a type.
template <typename Entry, size_t N>
RMstatus enable_disable_entries(Entry (&entries)[N], RMuint32 type, RMbool enable, const char* notice)
{
    // Stays RM_OK when no entry has the type, so asking for an absent stream is not an error.
    RMstatus st = RM_OK;
    for (auto& e : entries) {
        if (e.handle == nullptr || entry_type(e) != type) continue;
        for (auto* out : e.output_handle_list) {
            // A missing first handle means the output was not opened, so the rest of its handles
            // are not tried.
            if (out == nullptr || out->handle[0] == nullptr) continue;
            for (auto* dmx : out->handle) {
                if (dmx == nullptr) continue;
                st = enable ? DCCEnableDemuxOutput(dmx) : DCCDisableDemuxOutput(dmx);
                if (st != RM_OK) {
                    RMNOTIFY(nullptr, st, "%s", notice);
                    return st;
                }
            }
        }
    }
    return st;
}

}  // namespace

RMstatus enable_disable_pid(struct RMLibPlayHandle* pHandle, RMuint32 type, RMbool enable)
{
    return enable_disable_entries(tarvo_context(pHandle)->pid_handle_list, type, enable, "enable_disable_pid\n");
}

RMstatus enable_disable_pes(struct RMLibPlayHandle* pHandle, RMuint32 type, RMbool enable)
{
    return enable_disable_entries(tarvo_context(pHandle)->pes_handle_list, type, enable, "enable_disable_pes\n");
}

// Walks the output table rather than the PID table, so an output is flushed even if no PID entry
// feeds it at the moment. Each handle of a selected output is flushed, and the first failure ends
// the call.
RMstatus flush_pid_outputs(struct RMLibPlayHandle* pHandle, RMuint32 mask)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    for (auto& o : t->pid_output_handle_list) {
        if (o.handle[0] == nullptr || (get_pid_mask_from_type(o.profile.pid_profile.type) & mask) == 0) continue;
        for (auto* dmx : o.handle) {
            if (dmx == nullptr) continue;
            RMstatus st = DCCFlushDemuxOutput(dmx);
            if (st != RM_OK) {
                RMNOTIFY(nullptr, st, "DCCFlushDemuxOutput");
                return st;
            }
        }
    }
    return RM_OK;
}
