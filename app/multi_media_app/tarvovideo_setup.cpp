// Network video plug-in set-up: handle check, workspaces, action table,
// option defaults, STC, demultiplexer task, VCXO, DMA pool, demultiplexer
// input, PAT/PMT/forced PIDs, multicast join and the first Play.
#include <cstdlib>
#include <new>

#include "app/multi_media_app/tarvovideo_actions.h"
#include "app/multi_media_app/tarvovideo_loop.h"
#include "app/multi_media_app/tarvovideo_play.h"
#include "app/multi_media_app/tarvovideo_setup.h"

namespace {

// Allowed-command bits.
constexpr RMuint32 kMulticastBase = 0x1580003;  // quit, play, debug, print information, apply delay, teletext
// Given for multicast input alone, the one input with several groups to switch between.
constexpr RMuint32 kSwitchMulticast = 0x40000;
constexpr RMuint32 kFileCommands = 0x39F;
constexpr RMuint32 kSeekPercentage = 0x40;
constexpr RMuint32 kTimeCommands = 0x3C20;
// Includes 0x10000, the subtitle switch bit that create_pids_from_pmt sets or clears again for
// each PMT it accepts.
constexpr RMuint32 kTextSubs = 0x810000;
constexpr RMuint32 kAddExternalSubs = 0x8000000;

RMstatus notice(RMstatus st, const char* text)
{
    RMNOTIFY(nullptr, st, "%s", text);
    return st;
}

// One row of the handle check: the result of the null test and the name to print if it failed.
struct Member {
    bool present;
    const char* name;
};

// Null until the demux task has been opened, so the functions that use its module ID must run
// after that step.
DCCDemuxTask* demux_task(RMLibPlayHandle* h)
{
    return h->pDemuxSource != nullptr ? static_cast<DCCDemuxTask*>(h->pDemuxSource->source) : nullptr;
}

bool multicast_input(RMLibPlayHandle* h)
{
    return h->demux_options.multicast_count > 0;
}

// Fills in options the caller left unset. Sizes and counts use 0 for unset, while the times use
// -1, because 0 is a time a caller may ask for.
void apply_defaults(RMLibPlayHandle* h)
{
    RMFPPlaybackOptions& p = h->playback_options;
    RMFPDemuxOptions& dm = h->demux_options;
    if (p.dmapool_count == 0) p.dmapool_count = 32;
    if (p.dmapool_log2size == 0) {
        p.dmapool_log2size = 15;
        // 0x8000 is 2 to the power 15, so the index reads in blocks of one DMA buffer. A caller
        // who picks another buffer size keeps the index library's own setting.
        if (p.liteindex_enable) RMLiteIndex_setopt(LiteIndexOption_readsize, 0x8000);
    }
    if (h->video_options.fifo_size == 0) h->video_options.fifo_size = 0x500000;
    if (h->video_options.xfer_count == 0) h->video_options.xfer_count = 1024;
    if (h->audio_options.fifo_size == 0) h->audio_options.fifo_size = 0x100000;
    if (h->audio_options.xfer_count == 0) h->audio_options.xfer_count = 1024;
    if (dm.fifo_size == 0) dm.fifo_size = 0x100000;
    if (dm.xfer_count == 0) dm.xfer_count = 32;
    // Must be replaced before demux_timing, which casts these times to unsigned and multiplies
    // them; -1 would turn into a huge value.
    if (dm.pcr_disc == -1) dm.pcr_disc = 10000;
    if (dm.wait_for_pcr_time_ms == -1) dm.wait_for_pcr_time_ms = 500;
    if (dm.pts_taken_as_pcr_offset_ms == -1) dm.pts_taken_as_pcr_offset_ms = 500;
    if (dm.idle_port > 3) dm.idle_port = 3;
}

// Turns the PID options into forced_pids_mask, which the PMT handling consults before it stops,
// deletes or selects a stream. With video_pid 0x100 and audio_pid 0, bit 0x4 is set and audio_pid
// becomes 0x1FFF. Run it once on fresh options, since 0x1FFF would count as forced in a second
// run.
void force_pids(RMLibPlayHandle* h)
{
    demux_context* d = tarvo_demux_context(h);
    RMFPDemuxOptions& dm = h->demux_options;
    struct {
        RMuint32* pid;
        RMuint32 bit;
    } pids[] = {{&dm.video_pid, 0x4}, {&dm.audio_pid, 0x8}, {&dm.spu_pid, 0x10},
                {&dm.pcr_pid, 0x40},  {&dm.ttx_pid, 0x20},  {&dm.custom_pid, 0x100}};
    for (auto& p : pids) {
        if (*p.pid != 0) {
            d->forced_pids_mask |= p.bit;
        } else {
            *p.pid = 0x1FFF;
        }
    }
}

// Builds the first command mask from input type and options, so linear_mode and file_size must be
// final before the call. SPI input gets the base set without file or multicast commands.
void allowed_commands(RMLibPlayHandle* h)
{
    demux_context* d = tarvo_demux_context(h);
    const RMFPPlaybackOptions& p = h->playback_options;
    RMuint32 mask = kMulticastBase;
    if (multicast_input(h)) {
        mask |= kSwitchMulticast;
    } else if (!h->demux_options.spi) {
        mask |= kFileCommands;
        if (!p.linear_mode) mask |= kSeekPercentage;
    }
    // Time commands need a known file size, a duration of at least 1001 and an input that can
    // seek. A failed size query leaves file_size at 0 and so removes them.
    if (d->file_size != 0 && p.duration >= 1001 && !p.linear_mode) {
        mask |= kTimeCommands;
    } else {
        mask &= ~kTimeCommands;
    }
    if (p.text_subs.count > 0) mask |= kTextSubs;
    mask |= kAddExternalSubs;
    h->command_mask = mask;
    if (h->profile.notify_available_commands != nullptr) {
        h->profile.notify_available_commands(h->callback_context, mask);
    }
}

void reset_run_state(RMLibPlayHandle* h)
{
    tarvovideo_context* t = tarvo_context(h);
    demux_context* d = tarvo_demux_context(h);
    d->end_of_file = false;
    d->wait_for_eos = false;
    d->analyze = 55;
    t->stopped = false;
    h->current_stream_id.subtitles = 0;
    // The speed is kept as a fraction N/M; the Init commands sent after set-up and after a full
    // program change pass it on.
    t->speed = {h->playback_options.speed_N, h->playback_options.speed_M};
    t->LastDemuxedAPTS = 0;
    t->LastDemuxedVPTS = 0;
    t->LastAudioByteCount = 0;
    t->LastVideoByteCount = 0;
    t->ProcessActionGoto = RMProcess_key_goto_none;
    rmlibplay_statistics_reset(h);
    t->wait_new_picture = false;
}

RMstatus set_property(RMLibPlayHandle* h, RMuint32 module, RMuint32 id, void* value, RMuint32 size)
{
    return RUASetProperty(h->pRUA, module, id, value, size, 0);
}

// Opens the clock first and then finds its module ID, because the discontinuity property is
// addressed to that module.
RMstatus open_stc(RMLibPlayHandle* h)
{
    RMstatus st = rmlibplay_demux_common_open_stc(h, 1);
    if (st != RM_OK) return notice(st, "rmlibplay_demux_common_open_stc\n");
    // The STC's module, for its properties.
    struct demux_context* dmx = tarvo_demux_context(h);
    // An ID the library has already filled in is kept; 0 means it still has to be asked for.
    if (dmx->stc_module_ID == 0 && rmlibplay_stc_of(h) != nullptr)
        DCCSTCGetModuleId(rmlibplay_stc_of(h), &dmx->stc_module_ID);
    rmlibplay_stc_set_time(h, -100, 90000);
    // Live inputs, SPI and multicast, use method 0 and files use method 1.
    RMuint32 method = h->demux_options.spi || multicast_input(h) ? 0 : 1;
    st = set_property(h, dmx->stc_module_ID, RMSTCPropertyID_DiscontinuityProcessingMethod, &method, sizeof method);
    if (st != RM_OK) notice(st, "RMSTCPropertyID_DiscontinuityProcessingMethod\n");
    return st;
}

// The decoder modules of the options' decoder and engine indexes, unless
// the library's opening named them.
void decoder_modules(RMLibPlayHandle* h)
{
    // An ID of 0, or an audio count of 0, means the opening left the module open; a value already
    // there is not overwritten.
    demux_context* d = tarvo_demux_context(h);
    if (d->video_module_ID == 0) d->video_module_ID = EMHWLIB_MODULE(VideoDecoder, h->video_options.DecoderIndex);
    if (d->audio_module_ID_count == 0) {
        d->audio_module_ID[0] = EMHWLIB_MODULE(AudioDecoder, h->audio_options.EngineIndex);
        d->audio_module_ID_count = 1;
    }
}

// Reads the current parameters first, so that writing them back changes the two limits and nothing
// else. The STC must be open, as the VCXO is reached through its source.
RMstatus limit_vcxo(RMLibPlayHandle* h)
{
    void* vcxo = h->pSTCSource != nullptr ? h->pSTCSource->source : nullptr;
    DCCVCXOParameters v = {};
    RMstatus st = DCCVCXOGetParameters(vcxo, &v);
    if (st != RM_OK) return notice(st, "DCCVCXOGetParameters\n");
    // 500 parts per million of a 27 MHz clock is 13.5 kHz.
    v.PPMLimit = 500;
    v.PPMPerHourLimit = 500;
    st = DCCVCXOSetParameters(vcxo, &v);
    if (st != RM_OK) return notice(st, "DCCVCXOSetParameters\n");
    return RM_OK;
}

// The pool comes from the application through a callback. With the defaults it has 32 buffers of
// 32768 bytes, 1 MiB in all.
RMstatus open_dmapool(RMLibPlayHandle* h)
{
    RMFPDMAPoolProfile p = {};
    p.ModuleID = 0;
    p.BufferCount = h->playback_options.dmapool_count;
    p.BufferSize_log2 = h->playback_options.dmapool_log2size;
    p.Direction = RUA_POOL_DIRECTION_SEND;
    if (h->profile.rmlibplay_get_dmapool == nullptr)
        return notice(RM_FATALINVALIDPOINTER, "tmp_rmlibplay_get_dmapool\n");
    RMstatus st = h->profile.rmlibplay_get_dmapool(h->callback_context, &h->pDMA, &p);
    // The callback's own status goes to the log, while the caller gets the fixed status 1.
    if (st != RM_OK) {
        notice(st, "tmp_rmlibplay_get_dmapool\n");
        return static_cast<RMstatus>(1);
    }
    return RM_OK;
}

// RM_OK, or RM_ERROR for an unsupported system type.
RMstatus demux_input(RMLibPlayHandle* h)
{
    // Translates the system type into the demux task's source type and programs the input. An
    // unsupported type returns before any property is set.
    RMFPDemuxOptions& dm = h->demux_options;
    RMuint32 module = DCCGetDemuxTaskModuleId(demux_task(h));
    RMDemuxTaskInputParameters in = {};
    // Gives 0 for input that is not SPI, 1 for serial SPI and 2 for other SPI.
    in.input_type = !dm.spi ? 0 : dm.serial_spi ? 1 : 2;
    switch (dm.system_type) {
    case RM_SYSTEM_MPEG1:
    case RM_SYSTEM_MPEG2_PROGRAM:
        in.source_type = 3;
        break;
    case RM_SYSTEM_MPEG2_DVD:
    case RM_SYSTEM_MPEG2_DVD_AUDIO:
        in.source_type = 2;
        break;
    case RM_SYSTEM_MPEG2_TRANSPORT_192:
        // A 192-byte packet is a 188-byte transport packet with 4 bytes in front. The value is
        // stored in the options because the TsSkipBytes property below and stream_profile both
        // read it.
        dm.ts_skip = 4;
        in.source_type = 4;
        break;
    case RM_SYSTEM_MPEG2_TRANSPORT:
        in.source_type = 4;
        break;
    default:
        RMNOTIFY(nullptr, RM_ERROR, "Unsupported system type %d\n", static_cast<int>(dm.system_type));
        return RM_ERROR;
    }
    set_property(h, module, RMDemuxTaskPropertyID_InputParameters, &in, sizeof in);
    set_property(h, module, RMDemuxTaskPropertyID_IdleInputPort, &dm.idle_port, sizeof dm.idle_port);
    set_property(h, module, RMDemuxTaskPropertyID_InputPortProtocol, &dm.input_protocol, sizeof dm.input_protocol);
    set_property(h, module, RMDemuxTaskPropertyID_TSSyncLockCount, &dm.sync_lock, sizeof dm.sync_lock);
    set_property(h, module, RMDemuxTaskPropertyID_Flags, &dm.flags, sizeof dm.flags);
    set_property(h, module, RMDemuxTaskPropertyID_TsSkipBytes, &dm.ts_skip, sizeof dm.ts_skip);
    return RM_OK;
}

RMstatus demux_timing(RMLibPlayHandle* h)
{
    const RMFPDemuxOptions& dm = h->demux_options;
    RMuint32 module = DCCGetDemuxTaskModuleId(demux_task(h));
    // Milliseconds times 90 gives ticks of a 90 kHz clock: the default 10000 becomes 900000 ticks,
    // which is 10 seconds at the scale of 90000 passed with it.
    RMDemuxTaskPcrDiscontinuity disc = {static_cast<RMuint32>(dm.pcr_disc) * 90, 90000};
    RMstatus st = set_property(h, module, RMDemuxTaskPropertyID_PcrDiscontinuity, &disc, sizeof disc);
    if (st != RM_OK) return notice(st, "RMDemuxTaskPropertyID_PcrDiscontinuity\n");
    // These two times are counted at 45 kHz, so the default of 500 ms becomes 22500.
    RMDemuxTaskFirstPcrOrPtsDetection first = {static_cast<RMuint32>(dm.wait_for_pcr_time_ms) * 45,
                                               static_cast<RMuint32>(dm.pts_taken_as_pcr_offset_ms) * 45};
    st = set_property(h, module, RMDemuxTaskPropertyID_FirstPcrOrPtsDetection, &first, sizeof first);
    if (st != RM_OK) return notice(st, "RMDemuxTaskPropertyID_FirstPcrOrPtsDetection\n");
    const RMFPPlaybackOptions& p = h->playback_options;
    // Sending either video or audio PTS is enough to select FirstPcrSetStc; with neither, no timer
    // sync is used.
    RMuint32 sync = p.send_video_pts || p.send_audio_pts ? EMhwlibTimerSync_FirstPcrSetStc : EMhwlibTimerSync_None;
    st = set_property(h, module, RMDemuxTaskPropertyID_TimerSync, &sync, sizeof sync);
    if (st != RM_OK) return notice(st, "RMDemuxTaskPropertyID_TimerSync\n");
    return RM_OK;
}

// The index built for the second file and its creator; a failure leaves
// both null (no index).
void open_index2create(RMLibPlayHandle* h)
{
    // The two handles are stored in d only after both steps have succeeded, so code that finds an
    // index there also finds its creator.
    demux_context* d = tarvo_demux_context(h);
    const RMFPDemuxOptions& dm = h->demux_options;
    RMMpegSystemIndex* index = nullptr;
    RMstatus st;
    if (dm.index2create_file_name == nullptr) {
        notice(RM_OK, "Using create\n");
        st = RMMpegSystemIndex_create(&index);
        if (st != RM_OK) notice(st, "RMMpegSystemIndex_create\n");
    } else {
        notice(RM_OK, "Using create file\n");
        st = RMMpegSystemIndex_create_file(dm.index2create_file_name, &index);
        if (st != RM_OK) notice(st, "RMMpegSystemIndex_create_file\n");
    }
    if (st != RM_OK) return;
    RMNOTIFY(nullptr, RM_OK, "system type %ld\n", static_cast<long>(dm.system_type));
    // The creator needs the full packet length, including the 4 extra bytes of the 192-byte form.
    RMuint32 packetSize = dm.system_type == RM_SYSTEM_MPEG2_TRANSPORT_192 ? 192 : 188;
    RMMpegSystemIndexCreator* creator = nullptr;
    st = RMMpegSystemIndexCreator_init(index, packetSize, &creator);
    if (st != RM_OK) {
        notice(st, "RMMpegSystemIndexCreator_init\n");
        // Nothing else holds the index yet, so it has to be closed here when its creator cannot be
        // made.
        RMMpegSystemIndex_close(index);
        return;
    }
    d->index2create_handle = index;
    d->index2create_creator_handle = creator;
}

// Creates the PID entry before its output is set up. outputBit has to be the bit of the same type:
// 0x1 for the PAT, 0x2 for the PMT.
RMstatus create_and_output(RMLibPlayHandle* h, RMuint32 type, RMuint16 pid, RMuint32 outputBit)
{
    RMlibplay_pid_profile p = {};
    p.type = type;
    p.pid = pid;
    RMstatus st = create_pid(h, &p, false);
    if (st != RM_OK) return st;
    st = manage_pids_outputs(h, outputBit, nullptr, 0);
    if (st != RM_OK) notice(st, "create_pid\n");
    return st;
}

RMstatus init_pid_table(RMLibPlayHandle* h)
{
    tarvovideo_context* t = tarvo_context(h);
    const RMFPDemuxOptions& dm = h->demux_options;
    // Starts from an empty table, so no entry from an earlier run remains beside the new ones.
    RMstatus st = delete_pids(h, 0xFFFFFFFFu);
    if (st != RM_OK) return st;
    // Opens the whole-stream output that connect_recording looks up when the first PMT arrives;
    // without it that lookup fails and playback is told to quit.
    if (dm.tsdump_file_handle != nullptr || dm.tsout != 0) {
        RMlibplay_pid_profile whole = {};
        whole.type = RMFP_pid_type_ts;
        st = manage_pids_outputs(h, 0x80, &whole, 0);
        if (st != RM_OK) return notice(st, "create_pid\n");
    }
    // Empty stored tables make the first PAT and PMT with any content count as changed, which
    // starts the program choice.
    t->pat_info = DCCPATInfoType{};
    t->pmt_info = DCCPMTInfoType{};
    // A PMT PID from the options is opened directly, without waiting for a PAT; PATCallback then
    // leaves this entry alone.
    if (dm.pmt_pid != 0) {
        st = create_and_output(h, RMFP_pid_type_pmt, static_cast<RMuint16>(dm.pmt_pid), 0x2);
        if (st != RM_OK) return st;
    }
    // The PAT is found on PID 0 in any transport stream, so it needs no option for its PID.
    if (!dm.ignore_pat) {
        st = create_and_output(h, RMFP_pid_type_pat, 0, 0x1);
        if (st != RM_OK) return st;
    }
    return create_pids_forced_by_command_line(h, 0xFFFFFFFFu);
}

// Starts the demux last, after the timer is ready and old events are cleared, so events from the
// new run are not thrown away.
RMstatus first_play(RMLibPlayHandle* h)
{
    rmlibplay_resume_disk_if_sleeping(h);
    RMstatus st = rmlibplay_init_playback_timer(h, 1);
    if (st != RM_OK) return notice(st, "Cannot initialise playback timer\n");
    st = rmlibplay_clear_all_internal_events(h);
    if (st != RM_OK) return notice(st, "Cannot clear all events\n");
    st = Play(h, TARVO_DEVICE_DEMUX, 0);
    if (st != RM_OK) return notice(st, "Play\n");
    return RM_OK;
}

}  // namespace

// Run this before the other set-up steps: they use these pointers and callbacks, most without a
// test of their own. The first missing one, in table order, is named in the log.
bool tarvovideo_check_handle(struct RMLibPlayHandle* pHandle)
{
    auto missing = [](const char* name) {
        RMNOTIFY(nullptr, RM_FATALINVALIDPOINTER, "got NULL pointer for %s\n", name);
        RMNOTIFY(nullptr, RM_FATALINVALIDPOINTER, "check handle failed\n");
        return false;
    };
    // Has to return here, because building the table below already reads through pHandle.
    if (pHandle == nullptr) return missing("pHandle");
    const RMLibPlayProfile& p = pHandle->profile;
    const Member members[] = {
        {pHandle->pRUA != nullptr, "pHandle->pRUA"},
        {pHandle->callback_context != nullptr, "pHandle->callback_context"},
        {p.rmlibplay_get_audio_decoder != nullptr, "pHandle->profile.rmlibplay_get_audio_decoder"},
        {p.rmlibplay_get_video_decoder != nullptr, "pHandle->profile.rmlibplay_get_video_decoder"},
        {p.rmlibplay_get_spu_decoder != nullptr, "pHandle->profile.rmlibplay_get_spu_decoder"},
        {p.rmlibplay_get_dmapool != nullptr, "pHandle->profile.rmlibplay_get_dmapool"},
        {p.rmlibplay_get_stc != nullptr, "pHandle->profile.rmlibplay_get_stc"},
        {p.rmlibplay_get_demux_task != nullptr, "pHandle->profile.rmlibplay_get_demux_task"},
        {p.rmlibplay_get_demux_output != nullptr, "pHandle->profile.rmlibplay_get_demux_output"},
        {p.rmlibplay_get_ccfifo != nullptr, "pHandle->profile.rmlibplay_get_ccfifo"},
        {p.rmlibplay_get_teletext != nullptr, "pHandle->profile.rmlibplay_get_teletext"},
        {p.rmlibplay_release_audio_decoder != nullptr, "pHandle->profile.rmlibplay_release_audio_decoder"},
        {p.rmlibplay_release_video_decoder != nullptr, "pHandle->profile.rmlibplay_release_video_decoder"},
        {p.rmlibplay_release_spu_decoder != nullptr, "pHandle->profile.rmlibplay_release_spu_decoder"},
        {p.rmlibplay_release_dmapool != nullptr, "pHandle->profile.rmlibplay_release_dmapool"},
        {p.rmlibplay_release_stc != nullptr, "pHandle->profile.rmlibplay_release_stc"},
        {p.rmlibplay_release_demux_task != nullptr, "pHandle->profile.rmlibplay_release_demux_task"},
        {p.rmlibplay_release_demux_output != nullptr, "pHandle->profile.rmlibplay_release_demux_output"},
        {p.rmlibplay_release_ccfifo != nullptr, "pHandle->profile.rmlibplay_release_ccfifo"},
        {p.rmlibplay_release_teletext != nullptr, "pHandle->profile.rmlibplay_release_teletext"},
        {p.get_command != nullptr, "pHandle->profile.get_command"},
    };
    for (const Member& m : members) {
        if (!m.present) return missing(m.name);
    }
    return true;
}

// Allocates both workspaces or neither. On failure the handle is left as it was; on success it
// owns both until tarvovideo_free_workspaces.
bool tarvovideo_alloc_workspaces(struct RMLibPlayHandle* pHandle)
{
    // calloc matters: later steps take 0 as not yet set, for instance in the module IDs,
    // forced_pids_mask and the received flags. No constructor runs, so the members must be valid
    // as zero bytes.
    auto* d = static_cast<demux_context*>(calloc(1, sizeof(demux_context)));
    auto* t = static_cast<tarvovideo_context*>(calloc(1, sizeof(tarvovideo_context)));
    if (d == nullptr || t == nullptr) {
        RMNOTIFY(nullptr, RM_FATALOUTOFMEMORY, "Unable to allocate workspace");
        free(d);
        free(t);
        return false;
    }
    // Zero would mean the first multicast group, so -1 marks that none is selected yet.
    t->multicast_index = -1;
    t->multicast_socket = RM_INVALID_SOCKET;  // descriptor 0 is a valid socket
    d->specific_context = t;
    pHandle->pMainContext = d;
    return true;
}

// The inner workspace goes first because d holds the pointer to it. Clearing pMainContext makes a
// second call do nothing. Resources named in the workspaces are not released here and must be
// closed before.
void tarvovideo_free_workspaces(struct RMLibPlayHandle* pHandle)
{
    auto* d = static_cast<demux_context*>(pHandle->pMainContext);
    if (d == nullptr) return;
    free(d->specific_context);
    free(d);
    pHandle->pMainContext = nullptr;
}

// The handle keeps the pointer and not a copy, so the table must live as long as the handle uses
// it.
RMstatus tarvovideo_install_actions(struct RMLibPlayHandle* pHandle, struct RMLibPlayBasicActionCallbacks* pActions)
{
    pHandle->pBasicActions = pActions;
    // Has to run before the assignments, so that this plug-in's actions replace any common ones in
    // the same slots. A failure is returned only after the table has been filled.
    RMstatus st = rmlibplay_process_command_fill_common(pHandle);
    RMLibPlayBasicActionCallbacks& a = *pActions;
    a.notify = basic_action_notify;
    a.play = basic_action_play;
    a.pause = basic_action_pause;
    a.stop = basic_action_stop;
    a.set_stc_speed = basic_action_set_stc_speed;
    a.quit = basic_action_quit;
    a.bufferize = basic_action_bufferize;
    a.seek = basic_action_seek;
    a.apply_delay_to_outputs = basic_action_apply_delay_to_outputs;
    a.change_audio_pitch = basic_action_change_audio_pitch;
    a.switch_video = basic_action_switch_video;
    a.switch_audio = basic_action_switch_audio;
    a.switch_spu = basic_action_switch_spu;
    a.switch_program = basic_action_switch_program;
    a.demux_iframe = basic_action_demux_iframe;
    a.demux_normal = basic_action_demux_normal;
    a.change_subs_parameters = basic_action_change_subs_parameters;
    a.resync_stc_to_last_decoded_access_unit = basic_action_resync_stc_to_last_decoded_access_unit;
    a.next_pict = basic_action_next_pict;
    a.fast_audio_recovery = basic_action_fast_audio_recovery;
    a.debug = basic_action_debug;
    a.print_information = basic_action_print_information;
    a.switch_multicast = basic_action_switch_multicast;
    a.print_teletext = basic_action_print_teletext;
    return st;
}

// Brings playback from a checked handle with workspaces to a running demux. False means the run is
// over, with the reason in pEndStatus; true leaves that value untouched. A failed step returns at
// once and closes nothing that earlier steps opened.
bool tarvovideo_setup(struct RMLibPlayHandle* pHandle, RMstatus* pEndStatus)
{
    RMLibPlayHandle* h = pHandle;
    tarvovideo_context* t = tarvo_context(h);
    demux_context* d = tarvo_demux_context(h);
    RMFPPlaybackOptions& p = h->playback_options;
    RMFPDemuxOptions& dm = h->demux_options;
    auto end = [pEndStatus](RMstatus st) {
        *pEndStatus = st;
        return false;
    };
    // Only file playback needs an open file; SPI and multicast bring their data in another way.
    if (!dm.spi && !multicast_input(h) && h->file == nullptr) {
        RMNOTIFY(nullptr, RM_FATALINVALIDPOINTER, "got NULL pointer for %s\n", "pHandle->fileHandle");
        return end(RM_FATALINVALIDPOINTER);
    }

    // The wish for accurate seeks is moved to d and the option cleared, so the rewinds after the
    // first PAT and PMT, which read the option, run without it.
    d->accurate_seek_option = p.accurate_seek;
    p.accurate_seek = false;
    if (p.enable_disk_control) rmlibplay_disk_control_setup(h);
    apply_defaults(h);
    if (tarvo_is_transport_stream(h)) force_pids(h);
    // Live input cannot seek. This has to be set before the size query and allowed_commands, and
    // it also keeps the table callbacks from rewinding.
    if (dm.spi || multicast_input(h)) p.linear_mode = 1;
    t->position_of_pmt_pid_in_pid_handle_list = 0xFFFFFFFFu;
    t->pmt_index = dm.pmt_index;
    if (!dm.spi && !multicast_input(h) && !p.linear_mode) {
        RMint64 size = 0;
        if (RMSizeOfOpenFile(h->file, &size) != RM_OK) {
            notice(RM_ERROR, "Cannot find file size\n");
            // An unknown size does not end the set-up; it merely costs the time commands.
            size = 0;
        }
        d->file_size = static_cast<RMuint64>(size);
    }
    allowed_commands(h);
    reset_run_state(h);

    // The order from here on follows need: the VCXO is reached through the STC, and the input and
    // timing properties go to the demux task's module.
    RMstatus st = open_stc(h);
    if (st != RM_OK) return end(st);
    st = rmlibplay_demux_common_open_demux_task(h);
    if (st != RM_OK) return end(notice(st, "rmlibplay_demux_common_open_demux_task\n"));
    d->demux_module_ID = DCCGetDemuxTaskModuleId(demux_task(h));
    decoder_modules(h);
    if (p.stc_compensation) {
        st = limit_vcxo(h);
        if (st != RM_OK) return end(st);
    }
    // SPI data does not pass through DMA buffers sent by this program, so no pool is requested.
    if (!dm.spi) {
        st = open_dmapool(h);
        if (st != RM_OK) return end(st);
    }
    st = demux_input(h);
    if (st != RM_OK) return end(st);
    st = demux_timing(h);
    if (st != RM_OK) return end(st);
    // An index is built only while a file is played and a second file is open beside it.
    if (!dm.spi && !multicast_input(h) && dm.second_file_handle != nullptr) open_index2create(h);
    if (h->pIndexHandle != nullptr) {
        // The played file's index, from the framework: trick play uses it,
        // the release closes it.
        d->index_handle = h->pIndexHandle;
        d->use_index = true;
        // Ownership moves to d; clearing the handle's pointer keeps the index from being closed
        // twice.
        h->pIndexHandle = nullptr;
    }

    if (tarvo_is_transport_stream(h)) {
        st = init_pid_table(h);
        if (st != RM_OK) return end(notice(st, "init_pid_table\n"));
    } else {
        st = init_pes_table(h);
        if (st != RM_OK) return end(notice(st, "init_pes_table\n"));
    }
    // The group is joined after the PID table is built, so the entries exist before the first
    // packets come in.
    if (multicast_input(h)) {
        t->multicast_index = 0;
        st = open_multicast(h);
        if (st != RM_OK) return end(notice(st, "open_multicast\n"));
    }
    if (first_play(h) != RM_OK) return end(RM_OK);

    RMFPPlaybackCommand init = {};
    // Brings the command handling to its start state without running actions, as first_play has
    // already started the demux; PMTCallback sends the plain Init after a full change.
    init.command = RMLibPlay_command_type_Init_With_No_Actions;
    init.speed = t->speed;
    process_key(h, &init, 0, 0);

    d->bufferize = 1;
    // One DMA buffer's worth: the default log2 size of 15 gives 32768 bytes.
    t->multicast_bytes_left = 1 << p.dmapool_log2size;
    t->multicast_read_count = 0;
    h->current_txt_page.page = 0;
    // Teletext magazines run from 1 to 8, so 10 matches none until a page is chosen.
    h->current_txt_page.magazine = 10;
    return true;
}
