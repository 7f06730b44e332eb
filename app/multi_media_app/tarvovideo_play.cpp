// Video plug-in: Play and Stop of the STC, decoders, demultiplexer and
// subpictures in their fixed order, and the actions built on them.
#include <cstdio>

#include "app/multi_media_app/tarvovideo_play.h"

namespace {

constexpr RMuint32 kDisplayBlock = 3;
constexpr RMuint32 kSurfaceCurrentDisplayPTS = 6025;

// Logs and hands the status back, so a failing step can report and return in one statement. The
// text goes through "%s" and is therefore not read as a format.
RMstatus notice(RMstatus st, const char* text)
{
    RMNOTIFY(nullptr, st, "%s", text);
    return st;
}

DCCDemuxTask* demux_task(RMLibPlayHandle* h)
{
    return h->pDemuxSource != nullptr ? static_cast<DCCDemuxTask*>(h->pDemuxSource->source) : nullptr;
}

// Turns a missing source into null. Callers that must have a source test the wrapper pointer
// themselves before they come here.
void* source_of(RMLibPlaySource* s)
{
    return s != nullptr ? s->source : nullptr;
}

// Enables or disables the outputs of a PID type (PES type on program streams).
RMstatus enable_outputs(RMLibPlayHandle* h, RMuint32 pidType, RMuint32 pesType, bool enable)
{
    return tarvo_is_transport_stream(h) ? enable_disable_pid(h, pidType, enable)
                                        : enable_disable_pes(h, pesType, enable);
}

// Sends the video module id in and receives the 64-bit PTS of the displayed picture. Play accepts
// RM_PENDING from its first reading as no value available.
RMstatus display_pts(RMLibPlayHandle* h, RMuint64* pts)
{
    RMuint32 surface = tarvo_demux_context(h)->video_module_ID;
    return RUAExchangeProperty(h->pRUA, kDisplayBlock, kSurfaceCurrentDisplayPTS, &surface, sizeof surface, pts,
                               sizeof *pts);
}

bool spu_on(RMLibPlayHandle* h)
{
    return h->playback_options.enable_spu && h->playback_options.send_spu;
}

}  // namespace

// Decides for Play and Stop whether outputs are switched through the PID table or the PES table,
// and whether a program switch is possible at all.
bool tarvo_is_transport_stream(struct RMLibPlayHandle* pHandle)
{
    RMuint32 s = pHandle->demux_options.system_type;
    return s == RM_SYSTEM_MPEG2_TRANSPORT || s == RM_SYSTEM_MPEG2_TRANSPORT_192;
}

// Works through the selected devices in a fixed order: subtitles, STC, demultiplexer, video,
// audio, and a last flush. Nearly every failing step returns at once, which leaves the later
// devices as they were.
RMstatus Stop(struct RMLibPlayHandle* pHandle, RMuint32 devices, RMuint32 mode, RMbool keep_sequence,
              RMbool clear_events)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    demux_context* d = tarvo_demux_context(pHandle);
    RMstatus st = RM_OK;

    // These counters and the statistics are reset for any mask, even when audio alone is stopped.
    t->LastDemuxedAPTS = 0;
    t->LastDemuxedVPTS = 0;
    t->LastAudioByteCount = 0;
    t->LastVideoByteCount = 0;
    rmlibplay_statistics_reset(pHandle);

    // Text subtitles are flushed whatever codec is playing, the DVB and Bluray decoders only if
    // theirs is current. DVD subpictures have a source of their own, which is stopped with the
    // video further down.
    if ((devices & (TARVO_DEVICE_VIDEO | TARVO_DEVICE_SPU)) != 0) {
        st = rmlibplay_textsubtitles_flush(pHandle);
        if (st != RM_OK) return notice(st, "Cannot flush text subtitles\n");
        if (t->current_playing_subs_type == RMLibPlaySPUCodec_DVB) {
            st = rmlibplay_dvbsubs_flush(pHandle);
            if (st != RM_OK) return notice(st, "Cannot flush DVB subtitles\n");
        }
        if (t->current_playing_subs_type == RMLibPlaySPUCodec_Bluray &&
            pHandle->profile.rmlibplay_flush_bdspu_decoder != nullptr) {
            st = pHandle->profile.rmlibplay_flush_bdspu_decoder(pHandle->callback_context);
            if (st != RM_OK) return st;
        }
    }

    if ((devices & TARVO_DEVICE_STC) != 0) {
        st = rmlibplay_stc_stop(pHandle);
        if (st != RM_OK) return notice(st, "Cannot stop stc\n");
        // The clock normally waits for the first PCR to set it. When neither video nor audio PTS
        // are sent, that coupling is switched off and the time is set to 0 here instead.
        RMuint32 sync = EMhwlibTimerSync_FirstPcrSetStc;
        if (!pHandle->playback_options.send_video_pts && !pHandle->playback_options.send_audio_pts) {
            sync = EMhwlibTimerSync_None;
            rmlibplay_stc_set_time(pHandle, 0, 90000);
        }
        st = RUASetProperty(pHandle->pRUA, DCCGetDemuxTaskModuleId(demux_task(pHandle)),
                            RMDemuxTaskPropertyID_TimerSync, &sync, sizeof sync, 0);
        if (st != RM_OK) return st;
    }

    if ((devices & TARVO_DEVICE_DEMUX) != 0) {
        st = DCCStopDemuxTask(demux_task(pHandle));
        if (st != RM_OK) return notice(st, "Cannot stop demux\n");
        // The order matters: the demultiplexer is stopped first, then the pending buffer is
        // released, and only then is the pool reset, so that no buffer is still held from a pool
        // being reset.
        if (pHandle->pDMA != nullptr) {
            if (d->buf != nullptr) {
                RUAReleaseBuffer(pHandle->pDMA, d->buf);
                d->buf = nullptr;
            }
            st = RUAResetPool(pHandle->pDMA);
            if (st != RM_OK) return notice(st, "Cannot reset dmapool\n");
        }
        // The unsent remainder belonged to the data just dropped. Clearing it here also covers a
        // handle without a DMA pool.
        d->size_to_send = 0;
        d->buf = nullptr;
        t->file_byte_counter = 0;
    }

    if ((devices & TARVO_DEVICE_VIDEO) != 0) {
        // Subpictures follow the video: stopping TARVO_DEVICE_VIDEO also closes their output,
        // while TARVO_DEVICE_SPU alone only flushes the decoders above.
        if (spu_on(pHandle)) {
            if (t->current_playing_subs_type == RMLibPlaySPUCodec_DVD && pHandle->pSPUSource != nullptr) {
                st = DCCStopSPUSource(source_of(pHandle->pSPUSource));
                if (st != RM_OK) return notice(st, "Cannot stop spu decoder\n");
            }
            st = enable_outputs(pHandle, RMFP_pid_type_subpictures, RMlibplay_pes_type_subpictures, false);
            if (st != RM_OK) return notice(st, "Error disabling spu output\n");
        }
        if (pHandle->pVideoSource != nullptr) {
            st = rmlibplay_stop_video_source(pHandle, mode);
            if (st != RM_OK) return notice(st, "Cannot stop video decoder\n");
            // keep_sequence asks the decoder to hold on to the sequence header across the stop.
            // The flag is copied into an RMbool because the property is passed by address and
            // size.
            RMbool keep = keep_sequence ? 1 : 0;
            st = RUASetProperty(pHandle->pRUA, d->video_module_ID, RMVideoDecoderPropertyID_StorePreviousVideoHeader,
                                &keep, sizeof keep, 0);
            if (st != RM_OK) return notice(st, "Error setting video decoder to keep sequence header on Stop\n");
            if (pHandle->playback_options.close_caption_mode != RMFPCloseCaptionMode_Disabled &&
                pHandle->pCCFIFOSource != nullptr && pHandle->profile.rmlibplay_clear_ccfifo != nullptr) {
                // A failure here is only logged. It has its own status variable so that it neither
                // aborts the stop nor replaces st.
                RMstatus cc =
                    pHandle->profile.rmlibplay_clear_ccfifo(pHandle->callback_context, pHandle->pCCFIFOSource);
                if (cc != RM_OK) notice(cc, "Cannot clear Close Caption FIFO\n");
            }
            st = enable_outputs(pHandle, RMFP_pid_type_video, RMlibplay_pes_type_video, false);
            if (st != RM_OK) return notice(st, "Error disabling video output\n");
            t->video_is_playing = false;
        }
        // 0x14 selects video (0x4) and subpictures (0x10). This runs even without a video source.
        st = flush_pid_outputs(pHandle, 0x14);
        if (st != RM_OK) return st;
        d->wait_for_eos = false;
        if (clear_events) rmlibplay_clear_all_internal_events(pHandle);
    }

    if ((devices & TARVO_DEVICE_AUDIO) != 0) {
        if (pHandle->pMultipleAudioSource != nullptr) {
            st = DCCStopMultipleAudioSource(source_of(pHandle->pMultipleAudioSource));
            if (st != RM_OK) return notice(st, "Cannot stop multiple audio decoder\n");
            st = enable_outputs(pHandle, RMFP_pid_type_audio, RMlibplay_pes_type_audio, false);
            if (st != RM_OK) return notice(st, "Error disabling audio output\n");
            t->audio_is_playing = false;
            rmlibplay_reset_accurate_seek(pHandle);
        }
        st = flush_pid_outputs(pHandle, 0x8);
        if (st != RM_OK) return st;
    }

    // With the demultiplexer stopped, the outputs not covered by the video and audio flushes, such
    // as PAT, PMT and PCR, are emptied too.
    if ((devices & TARVO_DEVICE_DEMUX) != 0) return flush_pid_outputs(pHandle, 0xFFFFFFFFu);
    return st;
}

// Starts the consumers first: subpictures, video and audio, then the STC, and the demultiplexer
// last, so that data starts to flow into decoders that are already running. A device without a
// source is skipped without an error.
RMstatus Play(struct RMLibPlayHandle* pHandle, RMuint32 devices, RMuint32 mode)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    demux_context* d = tarvo_demux_context(pHandle);

    // The device mask is passed by address and may come back changed, so it must not be tested
    // before this call.
    RMstatus st = rmlibplay_process_play_accurate_seek(pHandle, &devices);
    if (st != RM_OK) return notice(st, "Cannot process accurate seek\n");
    if (pHandle->pause_after_buffering) d->resync_timer = true;

    bool video = (devices & TARVO_DEVICE_VIDEO) != 0;
    // Subpictures start with the video in normal playback but stay off during I-frame forward or
    // backward play. Naming TARVO_DEVICE_SPU starts them in either case.
    if ((devices & TARVO_DEVICE_SPU) != 0 || (video && !d->iframe_forward && !d->iframe_backward)) {
        if (spu_on(pHandle)) {
            if (t->current_playing_subs_type == RMLibPlaySPUCodec_DVD && pHandle->pSPUSource != nullptr) {
                st = DCCPlaySPUSource(source_of(pHandle->pSPUSource));
                if (st != RM_OK) return notice(st, "Cannot play spu decoder\n");
            }
            st = enable_outputs(pHandle, RMFP_pid_type_subpictures, RMlibplay_pes_type_subpictures, true);
            if (st != RM_OK) return notice(st, "Error enabling spu output\n");
        }
    }

    if (video && pHandle->pVideoSource != nullptr) {
        bool nextFrame = mode == DCCVideoPlayNextFrame;
        bool firstRead = false;
        RMuint64 first = 0;
        // Stepping one picture has to move the playback timer by the distance between the old and
        // new picture, so the PTS is read before the step. RM_PENDING leaves firstRead false and
        // the timer is then not updated.
        if (nextFrame) {
            st = display_pts(pHandle, &first);
            if (st == RM_OK) {
                firstRead = true;
            } else if (st != RM_PENDING) {
                return notice(st, "Cannot get Current display pts\n");
            }
        }
        st = rmlibplay_play_video_source(pHandle, mode);
        if (st != RM_OK) return notice(st, "Cannot play video decoder\n");
        if (firstRead) {
            // Gives the display 20 ms to show the new picture before the second reading.
            RMMicroSecondSleep(20000);
            RMuint64 second = 0;
            st = display_pts(pHandle, &second);
            if (st != RM_OK) return notice(st, "Cannot get Current display pts\n");
            // The unsigned difference is cast to signed before the division, so a step backwards
            // gives a negative value: 1800 more gives 40, 1800 less gives -40.
            rmlibplay_update_playback_timer(pHandle, static_cast<RMint64>(second - first) / 45);
        }
        t->video_is_playing = true;
        st = enable_outputs(pHandle, RMFP_pid_type_video, RMlibplay_pes_type_video, true);
        if (st != RM_OK) return notice(st, "Error enabling video output\n");
    }

    if ((devices & TARVO_DEVICE_AUDIO) != 0 && pHandle->pMultipleAudioSource != nullptr) {
        void* audio = source_of(pHandle->pMultipleAudioSource);
        st = DCCPlayMultipleAudioSource(audio);
        if (st != RM_OK) return notice(st, "Cannot play multiple audio decoder\n");
        t->audio_is_playing = true;
        st = enable_outputs(pHandle, RMFP_pid_type_audio, RMlibplay_pes_type_audio, true);
        if (st != RM_OK) return notice(st, "Error enabling audio output\n");
        RMuint32 module = 0;
        // Only decoder instance 0 gets the STC sync property. A failure to set it is printed, and
        // Play still goes on to the STC and demultiplexer.
        st = DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(audio, 0, &module);
        if (st == RM_OK) {
            RMbool on = 1;
            st = RUASetProperty(pHandle->pRUA, module, RMAudioDecoderPropertyID_SyncSTCEnable, &on, sizeof on, 0);
            if (st == RM_OK) {
                printf("set RMAudioDecoderPropertyID_SyncSTCEnable:%d\r\n", 1);
            } else {
                printf("Can't set RMAudioDecoderPropertyID_SyncSTCEnable\r\n");
            }
        }
    }

    if ((devices & TARVO_DEVICE_STC) != 0) {
        st = rmlibplay_stc_play(pHandle);
        if (st != RM_OK) return notice(st, "Cannot play stc\n");
    }

    if ((devices & TARVO_DEVICE_DEMUX) != 0) {
        st = DCCPlayDemuxTask(demux_task(pHandle));
        // No early return is needed, as this is the last step and st is returned below.
        if (st != RM_OK) notice(st, "Cannot play demux\n");
    }
    return st;
}

// Clears stopped only after a successful Play. On failure it asks the main loop for cleanup
// through ProcessActionGoto.
RMstatus basic_action_play(struct RMLibPlayHandle* pHandle, RMuint32 mask, RMuint32 mode)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    RMstatus st = Play(pHandle, mask, mode);
    if (st != RM_OK) {
        notice(st, "Play\n");
        t->ProcessActionGoto = RMProcess_key_goto_cleanup;
    } else {
        t->stopped = false;
    }
    return st;
}

RMstatus basic_action_next_pict(struct RMLibPlayHandle* pHandle)
{
    // Only the video device is played, so the STC, audio and demultiplexer are not started for a
    // single step.
    RMstatus st = Play(pHandle, TARVO_DEVICE_VIDEO, DCCVideoPlayNextFrame);
    if (st != RM_OK) {
        notice(st, "Play\n");
        tarvo_context(pHandle)->ProcessActionGoto = RMProcess_key_goto_cleanup;
    }
    return st;
}

RMstatus basic_action_stop(struct RMLibPlayHandle* pHandle, RMuint32 mask, RMuint32 mode)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    // Refuses to stop audio on its own when no video plays: mask 0x04 is rejected, while 0x05,
    // which includes the STC, goes through. process_key does not treat this status as a reason for
    // cleanup.
    if (!t->video_is_playing && (mask & TARVO_DEVICE_AUDIO) != 0 && (mask & TARVO_DEVICE_STC) == 0) {
        return RM_ERROR_INVALID_COMMAND;
    }
    RMstatus st = Stop(pHandle, mask, mode, true, true);
    if (st != RM_OK) {
        notice(st, "Stop\n");
        t->ProcessActionGoto = RMProcess_key_goto_cleanup;
    } else if (mask == TARVO_DEVICES_ALL_BUT_SPU) {
        t->stopped = true;
    }
    return st;
}

// Leaves I-frame play. The devices are stopped while the flags still describe the old mode, and a
// failed stop leaves them set. Nothing is restarted here, so the caller has to play again.
RMstatus basic_action_demux_normal(struct RMLibPlayHandle* pHandle)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    demux_context* d = tarvo_demux_context(pHandle);
    RMstatus st = Stop(pHandle, TARVO_DEVICES_ALL_BUT_SPU, DCCStopMode_LastFrame, true, true);
    if (st != RM_OK) {
        notice(st, "Stop\n");
        t->ProcessActionGoto = RMProcess_key_goto_cleanup;
        return st;
    }
    d->iframe_forward = false;
    d->iframe_backward = false;
    if (!pHandle->playback_options.liteindex_enable) return RM_OK;
    // Only index playback needs the limit set again. The option is scaled by 90, so a pcr_disc of
    // 500 becomes 45000.
    RMDemuxTaskPcrDiscontinuity disc = {static_cast<RMuint32>(pHandle->demux_options.pcr_disc) * 90, 90000};
    return RUASetProperty(pHandle->pRUA, DCCGetDemuxTaskModuleId(demux_task(pHandle)),
                          RMDemuxTaskPropertyID_PcrDiscontinuity, &disc, sizeof disc, 0);
}

// Stops nothing itself. The request takes effect when process_key returns ProcessActionGoto after
// the command succeeds.
RMstatus basic_action_quit(struct RMLibPlayHandle* pHandle)
{
    tarvo_context(pHandle)->ProcessActionGoto = RMProcess_key_goto_cleanup;
    return RM_OK;
}

// Other system types get RM_NOTIMPLEMENTED, which process_key maps to no action, so playback
// carries on.
RMstatus basic_action_switch_program(struct RMLibPlayHandle* pHandle, RMint32 pmtPid)
{
    if (!tarvo_is_transport_stream(pHandle)) return RM_NOTIMPLEMENTED;
    return set_pmt(pHandle, static_cast<RMuint32>(pmtPid));
}

RMuint32 process_key(struct RMLibPlayHandle* pHandle, struct RMFPPlaybackCommand* pCommand, RMuint32 timeoutUs,
                     RMuint32 /*reserved*/)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    RMFPCommandStatus& cs = pHandle->command_status;
    bool fetched = pCommand == nullptr;
    if (fetched) {
        // A timeout and a failed fetch look the same to the caller: nothing to do.
        if (rmlibplay_get_command(pHandle, &cs.lastCommand, timeoutUs) != RM_OK) return RMProcess_key_goto_none;
        pCommand = &cs.lastCommand;
    }
    RMstatus st = rmlibplay_process_command(pHandle, pCommand);
    RMuint32 result;
    // On success the action itself has chosen the next state through ProcessActionGoto. The init
    // command returns before that value is read and before any notification.
    if (st == RM_OK) {
        if (pCommand->command == RMLibPlay_command_type_Init_With_No_Actions) return RMProcess_key_goto_none;
        result = t->ProcessActionGoto;
    } else if (st == RM_PENDING || st == RM_NOTIMPLEMENTED || st == RM_ERROR_INVALID_COMMAND) {
        result = RMProcess_key_goto_none;
    } else {
        result = RMProcess_key_goto_cleanup;
    }
    // Only a fetched command is recorded and reported; a caller that passed its own gets just the
    // return value. The callback receives a copy, so writing to its fields does not change the
    // handle's record.
    if (fetched) {
        cs.lastCommandStatus = st;
        if (pHandle->profile.notify_command_status != nullptr) {
            RMFPCommandStatus copy = cs;
            pHandle->profile.notify_command_status(pHandle->callback_context, &copy);
        }
    }
    return result;
}

RMstatus RecoverRmPendStatus(struct RMLibPlayHandle* pHandle)
{
    tarvovideo_context* t = tarvo_context(pHandle);
    RMstatus st = Stop(pHandle, TARVO_DEVICES_ALL_BUT_SPU, DCCStopMode_LastFrame, true, true);
    if (st != RM_OK) return notice(st, "Stop\n");
    // Clearing the stored PAT is not enough: the section filter still carries the old version, and
    // it must be reset so that a PAT with an unchanged version gets through again.
    t->pat_info = DCCPATInfoType{};
    st = update_section_filter_version(pHandle, RMlibplay_section_type_pat, true, 0);
    if (st != RM_OK) notice(st, "update_section_filter_version\n");
    // Only the demultiplexer is restarted; video, audio and the STC stay stopped on return. A
    // failed filter reset is merely logged, so the returned status is that of Play.
    st = Play(pHandle, TARVO_DEVICE_DEMUX, 0);
    if (st != RM_OK) notice(st, "Play\n");
    return st;
}
