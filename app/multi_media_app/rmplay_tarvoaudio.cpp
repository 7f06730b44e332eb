// Plug-in main of the network audio broadcast (application type 97): the
// start-up, the receive loop and the clean-up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "app/multi_media_app/brd_preproc.h"
#include "app/multi_media_app/tarvoaudio.h"

// Output buffer of the pre-processing in main_loop; each accepted datagram overwrites the one
// before, so its samples have to be used before the next receive.
RMuint8 bufer[TARVO_AUDIO_PCM_BYTES];

namespace {

// Clock ticks per second of the STC and of the audio time stamps; one millisecond is 90 ticks, the
// factor used for stc_offset_ms.
const RMuint32 kTicks = 90000;

// Stops at the first missing member, so the handle itself is tested before anything is read
// through it. notify_available_commands is not required here, because the plug-in main tests it
// before the call.
bool check_handle(struct RMLibPlayHandle* h)
{
    const char* missing = nullptr;
    if (h == nullptr) {
        missing = "pHandle";
    } else if (h->pRUA == nullptr) {
        missing = "pHandle->pRUA";
    } else if (h->callback_context == nullptr) {
        missing = "pHandle->callback_context";
    } else if (h->profile.rmlibplay_get_audio_decoder == nullptr) {
        missing = "pHandle->profile.rmlibplay_get_audio_decoder";
    } else if (h->profile.rmlibplay_get_dmapool == nullptr) {
        missing = "pHandle->profile.rmlibplay_get_dmapool";
    } else if (h->profile.rmlibplay_get_stc == nullptr) {
        missing = "pHandle->profile.rmlibplay_get_stc";
    } else if (h->profile.rmlibplay_release_audio_decoder == nullptr) {
        missing = "pHandle->profile.rmlibplay_release_audio_decoder";
    } else if (h->profile.rmlibplay_release_dmapool == nullptr) {
        missing = "pHandle->profile.rmlibplay_release_dmapool";
    } else if (h->profile.rmlibplay_release_stc == nullptr) {
        missing = "pHandle->profile.rmlibplay_release_stc";
    } else if (h->profile.get_command == nullptr) {
        missing = "pHandle->profile.get_command";
    }
    if (missing == nullptr) return true;
    fprintf(stderr, "got NULL pointer for %s\n", missing);
    RMNOTIFY(nullptr, RM_FATALINVALIDPOINTER, "check libplay handle failed\n");
    return false;
}

// Context, actions and option defaults.
void init_context(struct RMLibPlayHandle* h, TarvoAudioPlaybackContext* ctx)
{
    // Everything starts at zero, which clean_up relies on: a null pointer or a multicast_open of 0
    // means there is nothing to release.
    memset(ctx, 0, sizeof *ctx);
    memset(&gAudioCtrlInfo, 0, sizeof gAudioCtrlInfo);
    // The context points into the handle's own options, so the defaults filled in below are seen
    // through both.
    ctx->pPlaybackOptions = &h->playback_options;
    ctx->pAudioOptions = &h->audio_options;
    h->pBasicActions = &ctx->actions;
    h->pMainContext = ctx;
    rmlibplay_process_command_fill_common(h);
    tarvoaudio_install_actions(h);
    ctx->AudioPTSScale = kTicks;
    ctx->SeekSupported = 0;
    ctx->size_to_send = 0;
    ctx->accurateSeekState = RMLibPlayAccurateSeek_state_disable;
    RMFPPlaybackOptions& p = h->playback_options;
    if (p.enable_disk_control) rmlibplay_disk_control_setup(h, 0x40000, 0, 0);
    // Zero means not configured. The defaults give 16 buffers of 2^12 = 4096 bytes, 65536 bytes in
    // all, the same size as the default bitstream FIFO of 0x10000.
    if (p.dmapool_count == 0) p.dmapool_count = 16;
    if (p.dmapool_log2size == 0) p.dmapool_log2size = 12;
    RMFPAudioOptions& a = h->audio_options;
    if (a.fifo_size == 0) a.fifo_size = 0x10000;
    if (a.xfer_count == 0) a.xfer_count = 16;
}

RMstatus check_codec(const RMFPAudioOptions& a)
{
    const char* text = nullptr;
    // A zero codec or a sub-codec of 255 stands for not set. PCM also needs sample size and rate,
    // because fill_audio_profile copies them to the decoder profile as they are.
    if (a.Codec == 0 || a.SubCodec == 255) {
        text = "You need to set audio codec\n";
    } else if (a.Codec == AudioDecoder_Codec_PCM && a.bit_per_sample == 0) {
        text = "You need to set number of bit per sample (-bits_per_sample)\n";
    } else if (a.Codec == AudioDecoder_Codec_PCM && a.PCMSamplingFrequency == 0) {
        text = "You need to set audio sample rate\n";
    }
    if (text == nullptr) return RM_OK;
    RMNOTIFY(nullptr, RM_INVALID_PARAMETER, "%s", text);
    RMNOTIFY(nullptr, RM_INVALID_PARAMETER, "init context failed\n");
    return RM_INVALID_PARAMETER;
}

RMstatus fill_audio_profile(struct RMLibPlayHandle* h, TarvoAudioPlaybackContext* ctx)
{
    RMLibPlayAudioProfile& p = ctx->AudioProfile;
    const RMFPAudioOptions& a = h->audio_options;
    // The common defaults come first; fields not assigned afterwards, such as the PCM sampling
    // frequency for AAC, keep them.
    rmlibplay_init_audio_profile(h, &p);
    p.BitstreamFIFOSize = a.fifo_size;
    p.XferFIFOCount = a.xfer_count;
    p.PTSFIFOCount = 1800;
    p.InbandFIFOCount = 16;
    p.Codec = a.Codec;
    p.SubCodec = a.SubCodec;
    if (a.Codec == AudioDecoder_Codec_PCM) {
        switch (a.SubCodec) {
        case 0:
            // Only sub-codec 0 takes byte order and sign from the options; it then shares the
            // remaining fields with 1 and 3.
            p.PCM.MsbFirst = a.MsbFirst;
            p.PCM.SignedPCM = a.SignedPCM;
            // fall through
        case 1:
        case 3:
            p.PCM.ChannelAssign = a.ChannelAssign;
            p.PCM.BitsPerSample = a.bit_per_sample;
            p.PCM.SamplingFrequency = a.PCMSamplingFrequency;
            break;
        case 2:
            p.PCM.BitsPerSample = a.bit_per_sample;
            p.PCM.SamplingFrequency = a.PCMSamplingFrequency;
            break;
        default:
            RMNOTIFY(nullptr, RM_ERROR, "Invalid subcodec %lu!\n", static_cast<unsigned long>(a.SubCodec));
            return RM_ERROR;
        }
    } else if (a.Codec == AudioDecoder_Codec_AAC) {
        p.AACInputFormat = a.SubCodec;
    } else if (a.Codec == AudioDecoder_Codec_AG711) {
        p.PCM.SamplingFrequency = a.PCMSamplingFrequency;
        p.PCM.BitsPerSample = a.bit_per_sample;
        p.PCM.ChannelAssign = a.ChannelAssign + 1;
    }
    p.SampleRate = p.PCM.SamplingFrequency;
    p.Channels = 2;
    return RM_OK;
}

// Sets the engine to the configured sample rate. A property that cannot be set is only printed and
// the rest still runs, so the result comes from inserting the audio events alone.
RMstatus set_engine(struct RMLibPlayHandle* h, TarvoAudioPlaybackContext* ctx)
{
    RMuint32 module = 0;
    RMuint32 engine = 0;
    RMstatus st =
        DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(ctx->pMultipleAudioSource, 0, &module, &engine);
    if (st != RM_OK) {
        // Without the instance its engine is unknown: only the events.
        RMNOTIFY(nullptr, st, "Cannot get audio instances\n");
        return rmlibplay_insert_common_audio_events(h);
    }
    RMuint32 engineId = engine;
    if (RUASetProperty(h->pRUA, EMHWLIB_MODULE(VCXO, 0), RMVCXOPropertyID_DisconnectClock, &engineId, sizeof engineId,
                       0) != RM_OK) {
        printf("Cannot disconnect clock %d\n", static_cast<int>(engineId));
    }
    // Following the stream's own rate is switched off before the fixed rate from the options is
    // set.
    RMbool fromStream = 0;
    if (RUASetProperty(h->pRUA, engine, RMAudioEnginePropertyID_SampleFrequencyFromStream, &fromStream,
                       sizeof fromStream, 0) != RM_OK) {
        printf("Can't set sample rate from stream property\r\n");
    }
    RMuint32 hz = h->audio_options.PCMSamplingFrequency;
    if (RUASetProperty(h->pRUA, engine, RMAudioEnginePropertyID_SampleFrequency, &hz, sizeof hz, 0) != RM_OK) {
        printf("Can't set sample rate from stream property\r\n");
    }
    struct RMAudioSampleFrequencyFromSource sf = {3, hz, 148500000, 1, 27000000};
    if (RUASetProperty(h->pRUA, engine, RMAudioEnginePropertyID_SampleFrequencyFromSource, &sf, sizeof sf, 0) !=
        RM_OK) {
        printf("Can't set RMAudioEnginePropertyID_SampleFrequencyFromSource\r\n");
    }
    return rmlibplay_insert_common_audio_events(h);
}

RMstatus open_multicast(struct RMLibPlayHandle* h, TarvoAudioPlaybackContext* ctx)
{
    const RMFPDemuxOptions& d = h->demux_options;
    // Having no multicast source is not an error: main_loop then finds multicast_open at 0 and
    // only handles events and keys.
    if (d.multicast_count == 0) return RM_OK;
    ctx->multicast_socket = RMSocketOpenDgram(0, d.multicast_port[0]);
    if (ctx->multicast_socket < 0) {
        ctx->multicast_socket = RM_INVALID_SOCKET;
        RMNOTIFY(nullptr, RM_ERROR, "open_multicast\n");
        return RM_ERROR;
    }
    // Set before the join, so that close_multicast also closes the socket when joining fails.
    ctx->multicast_open = 1;
    RMstatus st = RMSocketJoinMulticastSession(ctx->multicast_socket, d.multicast_address[0], 0);
    if (st != RM_OK) RMNOTIFY(nullptr, st, "open_multicast\n");
    return st;
}

void close_multicast(struct RMLibPlayHandle* h, TarvoAudioPlaybackContext* ctx)
{
    const RMFPDemuxOptions& d = h->demux_options;
    if (d.multicast_count == 0 || !ctx->multicast_open) return;
    struct ip_mreq mreq;
    memset(&mreq, 0, sizeof mreq);
    mreq.imr_multiaddr.s_addr = inet_addr(d.multicast_address[0]);
    mreq.imr_interface.s_addr = htonl(INADDR_ANY);
    if (setsockopt(ctx->multicast_socket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
        printf("IP_DROP_MEMBERSHIP in close_multicast fail!\n");
    }
    RMSocketClose(ctx->multicast_socket);
    ctx->multicast_socket = RM_INVALID_SOCKET;
    ctx->multicast_open = 0;
}

// Returns at the first failure without releasing anything; the caller then runs clean_up, which
// goes by the pointers. That is why a failed get call sets its pointer back to null.
RMstatus init_resources(struct RMLibPlayHandle* h, TarvoAudioPlaybackContext* ctx)
{
    const RMFPPlaybackOptions& p = h->playback_options;
    RMstatus st = h->profile.rmlibplay_get_stc(h->callback_context, &ctx->pStc, kTicks);
    if (st != RM_OK) {
        ctx->pStc = nullptr;
        RMNOTIFY(nullptr, st, "Cannot open stc module\n");
        return st;
    }
    // Milliseconds become 90 kHz ticks: an offset of -500 ms gives -45000. OpenTarvoAudio sets 0,
    // which skips the call.
    if (p.stc_offset_ms != 0) DCCSTCSetAudioOffset(ctx->pStc, p.stc_offset_ms * 90, kTicks);
    RMuint32 stcModule = 0;
    st = DCCSTCGetModuleId(ctx->pStc, &stcModule);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "DCCSTCGetModuleId failed\n");
        return st;
    }
    RMuint32 method = STC_DiscontinuityProcessingMethod_1;
    st = RUASetProperty(h->pRUA, stcModule, RMSTCPropertyID_DiscontinuityProcessingMethod, &method, sizeof method, 0);
    if (st != RM_OK) return st;

    st = fill_audio_profile(h, ctx);
    if (st != RM_OK) return st;
    st = h->profile.rmlibplay_get_audio_decoder(h->callback_context, &ctx->pMultipleAudioSource, &ctx->AudioProfile);
    if (st != RM_OK) {
        ctx->pMultipleAudioSource = nullptr;
        RMNOTIFY(nullptr, st, "Cannot open multiple audio decoder\n");
        return st;
    }
    st = set_engine(h, ctx);
    if (st != RM_OK) return st;

    struct RMFPDMAPoolProfile pool = {0, 0, RUA_POOL_DIRECTION_SEND, p.dmapool_count, p.dmapool_log2size};
    st = h->profile.rmlibplay_get_dmapool(h->callback_context, &ctx->pDMA, &pool);
    if (st != RM_OK) {
        ctx->pDMA = nullptr;
        unsigned long size = 1ul << p.dmapool_log2size;
        unsigned long total = static_cast<unsigned long>(p.dmapool_count) * size;
        RMNOTIFY(nullptr, st,
                 "Error cannot open dmapool %s\n\nrequested %lu bytes of dmapool (%lu buffers of %lu bytes), make "
                 "sure you\nloaded llad with the right parameters. For example:\nmax_dmapool_memory_size >= %lu "
                 "max_dmabuffer_log2_size >= %lu\n\n",
                 RMstatusToString(st), total, static_cast<unsigned long>(p.dmapool_count), size, total,
                 static_cast<unsigned long>(p.dmapool_log2size));
        return st;
    }
    st = DCCMultipleAudioSourceGetNumberOfInstances(ctx->pMultipleAudioSource, &ctx->AudioInstances);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "Cannot get number of instances\n");
        return st;
    }
    st = tarvoaudio_set_time_resolutions(h);
    if (st != RM_OK) return st;
    st = tarvoaudio_start_time_line(h);
    if (st != RM_OK) return st;
    // The socket opens last, so no datagrams pile up in it while the decoder and the buffers are
    // still being prepared.
    return open_multicast(h, ctx);
}

// Releases whatever init_resources got, however far it came. A failed decoder or pool release
// replaces the result passed in, the later one winning; a failed STC release is only reported.
RMstatus clean_up(struct RMLibPlayHandle* h, TarvoAudioPlaybackContext* ctx, RMstatus result)
{
    rmlibplay_sleep_disk_if_running(h);
    rmlibplay_clear_all_internal_events(h);
    // Input stops first, then playback, and only then are the modules released. The pauses here
    // and at the end add half a second to each stop.
    close_multicast(h, ctx);
    RMMicroSecondSleep(100000);
    rmlibplay_stop_all(h);
    if (ctx->pStc != nullptr) {
        RMstatus st = h->profile.rmlibplay_release_stc(h->callback_context, ctx->pStc);
        if (st != RM_OK) RMNOTIFY(nullptr, st, "Cannot close STC\n");
        ctx->pStc = nullptr;
    }
    if (ctx->pMultipleAudioSource != nullptr) {
        RMstatus st = h->profile.rmlibplay_release_audio_decoder(h->callback_context, ctx->pMultipleAudioSource);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Cannot close audio decoder\n");
            result = st;
        }
        ctx->pMultipleAudioSource = nullptr;
    }
    if (ctx->pDMA != nullptr) {
        // The buffer belongs to the pool, so it goes back before the pool is released.
        if (ctx->pAudioBuf != nullptr) RUAReleaseBuffer(ctx->pDMA, ctx->pAudioBuf);
        ctx->pAudioBuf = nullptr;
        RMstatus st = h->profile.rmlibplay_release_dmapool(h->callback_context, ctx->pDMA);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Cannot close dmapool\n");
            result = st;
        }
        ctx->pDMA = nullptr;
    }
    RMMicroSecondSleep(400000);
    return result;
}

bool cleanup_asked(const TarvoAudioPlaybackContext* ctx)
{
    // Command handling does not end the loop itself but leaves this request in the context, so
    // main_loop tests it after the steps that can handle a command.
    return ctx->process_action_goto == RMProcess_key_goto_cleanup;
}

// Receives, pre-processes and plays datagrams until something ends it.
void main_loop(struct RMLibPlayHandle* h, TarvoAudioPlaybackContext* ctx)
{
    // Static to keep the buffer off the task's stack; this allows only one loop at a time, in line
    // with the single play state of the player.
    static RMuint8 receive[TARVO_AUDIO_PCM_BYTES];
    bool first = true;
    for (;;) {
        if (rmlibplay_check_for_events(h, 1000, nullptr) == RM_ERROR) {
            RMNOTIFY(nullptr, RM_ERROR, "Cannot check events\n");
            return;
        }
        RMstatus st = tarvoaudio_process_key(h, 0);
        // An unimplemented or invalid command is tolerated, so a wrong key does not stop playback.
        if (st != RM_OK && st != RM_NOTIMPLEMENTED && st != RM_ERROR_INVALID_COMMAND) {
            RMNOTIFY(nullptr, st, "Cannot process key\n");
            return;
        }
        if (cleanup_asked(ctx)) return;

        if (!ctx->multicast_open) {
            // Without a socket there is nothing to wait on, so this one-second pause keeps the
            // loop from spinning.
            RMMicroSecondSleep(1000000);
        } else if (RMSocketSelect(ctx->multicast_socket, 1000)) {
            // Keeps receiving until one datagram is accepted, then returns to the outer loop for
            // events and the decoder state. After a rejected datagram or a failed receive it
            // handles keys and goes round again as long as the socket has more data.
            for (;;) {
                RMint32 n = RMSocketRecv(ctx->multicast_socket, receive, sizeof receive);
                int rate = 0;
                int code = 0;
                // A failed receive skips the callback and counts as rejected, since n would
                // otherwise be passed as a negative length. A result of 0 is accepted.
                int len =
                    n < 0 ? -1 : TarvoAudioPreProcCallBack(receive, n, &rate, bufer, ctx->multicast_socket, &code);
                if (len >= 0) {
                    ctx->frameSize = static_cast<RMuint32>(code);
                    // A failure here shows as the cleanup request checked below.
                    if (first) tarvoaudio_leave_buffering_state(h);
                    // A datagram with another rate goes to the adjustment instead of
                    // tarvoaudio_process_pcm: with 44100 playing, one marked 48000 asks for the
                    // new rate.
                    RMuint32 playing = ctx->AudioProfile.PCM.SamplingFrequency;
                    if (static_cast<RMuint32>(rate) != playing) {
                        tarvoaudio_adj_sample_rate(h, static_cast<RMuint32>(rate));
                    } else if (tarvoaudio_process_pcm(h, playing) != RM_OK) {
                        return;
                    }
                    if (cleanup_asked(ctx)) return;
                    // Cleared only after an accepted datagram, so buffering ends when the first
                    // audio arrives and not when the loop starts.
                    first = false;
                    break;
                }
                tarvoaudio_process_key(h, 0);
                if (cleanup_asked(ctx)) return;
                if (!RMSocketSelect(ctx->multicast_socket, 1000)) break;
            }
        }

        tarvoaudio_process_key(h, 0);
        if (cleanup_asked(ctx)) return;

        RMuint32 module = 0;
        RMuint32 engine = 0;
        RMuint32 state = 0;
        // A check for the log only: neither a failed query nor a decoder that is not playing ends
        // the loop.
        if (DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(ctx->pMultipleAudioSource, 0, &module, &engine) !=
                RM_OK ||
            RUAGetProperty(h->pRUA, module, RMAudioDecoderPropertyID_State, &state, sizeof state) != RM_OK) {
            printf("get RMAudioDecoderPropertyID_State fail\n ");
        } else if (state != AudioDecoder_State_Playing) {
            printf("RMAudioDecoderPropertyID_State is error\n");
        }
    }
}

}  // namespace

RMstatus rmlibplay_query_tarvoaudio(struct RMLibPlayHandle* pHandle, struct RMLibPlayHandlerProfile* pProfile)
{
    if (pHandle == nullptr) {
        fprintf(stderr, "got NULL pointer for %s\n", "pHandle");
        return RM_FATALINVALIDPOINTER;
    }
    // Only a handle with the expected magic is looked at further. pProfile may be null; when
    // given, its signature is cleared whether or not the type matches.
    if (pHandle->profile.magic != RMmagic("01pl")) return RM_ERROR;
    if (pProfile != nullptr) pProfile->Signature = 0;
    return pHandle->application_type == RMFP_application_type_TARVO_AUDIO ? RM_OK : RM_ERROR;
}

RMstatus rmplay_main_tarvoaudio(struct RMLibPlayHandle* pHandle)
{
    if (!check_handle(pHandle)) return RM_FATALINVALIDPOINTER;
    struct RMLibPlayHandle* h = pHandle;
    // The context lives in this stack frame while h->pMainContext points to it, so after clean_up
    // the pointer is set to null before the frame goes.
    TarvoAudioPlaybackContext ctx;
    init_context(h, &ctx);
    RMstatus st = check_codec(h->audio_options);
    if (st != RM_OK) return st;

    h->playback_options.fast_audio_recovery = 0;
    h->playback_options.accurate_seek = 0;
    memset(&ctx.Metadata, 0, sizeof ctx.Metadata);
    ctx.NotifyMetadata = 1;
    ctx.SendFirstPTS = 1;
    ctx.process_action_goto = RMProcess_key_goto_none;
    rmlibplay_statistics_reset(h);

    st = init_resources(h, &ctx);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "init context failed\n");
        st = clean_up(h, &ctx, st);
        h->pMainContext = nullptr;
        return st;
    }

    h->current_audio_stream_id = 0;
    struct RMFPPlaybackCommand init;
    memset(&init, 0, sizeof init);
    // The start goes through rmlibplay_process_command like any command. When it fails or asks for
    // clean-up, main_loop is skipped and clean_up still runs.
    init.command = RMLibPlay_command_type_Init;
    init.speed.N = h->playback_options.speed_N;
    init.speed.M = h->playback_options.speed_M;
    st = rmlibplay_process_command(h, &init);
    if (st != RM_OK) RMNOTIFY(nullptr, st, "Cannot process command\n");
    if (st == RM_OK && !cleanup_asked(&ctx)) {
        // Events left from the start-up would otherwise be handled by the first check in
        // main_loop.
        if (rmlibplay_clear_all_internal_events(h) != RM_OK) RMNOTIFY(nullptr, RM_ERROR, "Cannot clear all events\n");
        // Linear mode has its own command set; the mask is stored before the optional callback
        // announces it.
        h->command_mask = h->playback_options.linear_mode ? TARVO_AUDIO_CMD_MASK_LINEAR : TARVO_AUDIO_CMD_MASK;
        if (h->profile.notify_available_commands != nullptr) {
            h->profile.notify_available_commands(h->callback_context, h->command_mask);
        }
        ctx.pAudioBuf = nullptr;
        rmlibplay_resume_disk_if_sleeping(h);
        main_loop(h, &ctx);
    }
    // Starts from RM_OK, so the return value tells of a failed release and not of how the loop
    // ended.
    st = clean_up(h, &ctx, RM_OK);
    h->pMainContext = nullptr;
    return st;
}
