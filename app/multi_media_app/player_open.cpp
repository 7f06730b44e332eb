// Opening and closing a player: a framework handle on a run copy of the
// template, the playback loop on a player task, Quit through the queue.
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/multi_media_app/media_hooks.h"
#include "app/multi_media_app/player_internal.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Limit of one wait for the Quit to complete; an RM_PENDING result starts another round with a
// fresh limit, while RM_TIMEOUT gives up.
const RMuint32 kCommandWaitMs = 10000;

// This bound is what prepare_run_copy relies on when it copies the address with its terminating
// zero. strnlen looks at no more than RMFP_MULTICAST_ADDR_SIZE bytes, so a string without a zero
// in that range is refused; an empty one passes.
bool address_ok(const char* ipAddr)
{
    return ipAddr != nullptr && strnlen(ipAddr, RMFP_MULTICAST_ADDR_SIZE) < RMFP_MULTICAST_ADDR_SIZE;
}

// The run copy of a template, with the multicast source set.
multi_media_contex_type* prepare_run_copy(multi_media_contex_type* run, const multi_media_contex_type* tmpl,
                                          const char* ipAddr, uint16_t udpPort)
{
    // A shallow copy: plain options are fresh on every open, but pointers such as display_opt and
    // dh_info still lead to the template's objects, so writes through them outlast this run.
    memcpy(run, tmpl, sizeof *run);
    RMFPDemuxOptions& d = run->pOptions.demux;
    d.multicast_port[0] = udpPort;
    d.multicast_count = 1;
    memcpy(d.multicast_address[0], ipAddr, strlen(ipAddr) + 1);
    run->fileHandle = nullptr;
    run->playback_started = 0;
    return run;
}

// A failed open leaves nothing behind: no handle, no HDMI thread, nothing
// playing, so the receiver sees the player as quit and close returns at once.
eAvOpRet fail_open(multi_media_contex_type* run, bool video)
{
    // The handle may be absent, because OpenCommHandler can fail before it has opened one. It is
    // cleared only after a successful close and stays stored otherwise.
    struct RMFPHandle* h = load_handle(run);
    if (h != nullptr && RMFPCloseHandle(h) == RM_OK) store_handle(run, nullptr);
    if (video) stop_hdmi_update_thread(false);
    set_play_status(TARVO_MEDIA_IS_PLAY_NONE);
    set_md_no_exit(false);
    return eAV_OP_RET_FAILURE;
}

// Refusals shared by both kinds: 0 go on, else the result to return.
int refuse_open(const char* ipAddr, eMediaPlayStatus kind, eAvOpRet* result)
{
    if (!address_ok(ipAddr)) {
        *result = eAV_OP_RET_FAILURE;
        return 1;
    }
    // Opening the kind that already plays succeeds without touching it, so a new address or port
    // has no effect until the player is closed. The other kind must be closed first, as only one
    // player runs at a time.
    eMediaPlayStatus now = play_status();
    if (now == kind) {
        *result = eAV_OP_RET_SUCCESS;
        return 1;
    }
    if (now != TARVO_MEDIA_IS_PLAY_NONE) {
        *result = eAV_OP_RET_FAILURE;
        return 1;
    }
    const tArvoMediaPlayCtrlInfo& info = gTarvoMediaPlayCtrlInfo;
    if (info.pMainVideoContext == nullptr || info.pRunMainVideoContext == nullptr ||
        info.pMainAudioContext == nullptr || info.pRunMainAudioContext == nullptr) {
        *result = eAV_OP_RET_FAILURE;
        return 1;
    }
    return 0;
}

// The run copy of the kind's template, marked as playing; NULL when the open
// is refused (*result tells how).
multi_media_contex_type* begin_open(const char* ipAddr, uint16_t udpPort, eMediaPlayStatus kind, eAvOpRet* result)
{
    if (refuse_open(ipAddr, kind, result) != 0) return nullptr;
    tArvoMediaPlayCtrlInfo& info = gTarvoMediaPlayCtrlInfo;
    bool video = kind == TARVO_MEDIA_IS_PLAY_VIDEO;
    multi_media_contex_type* run =
        prepare_run_copy(video ? info.pRunMainVideoContext : info.pRunMainAudioContext,
                         video ? info.pMainVideoContext : info.pMainAudioContext, ipAddr, udpPort);
    // mdNoExit goes first: close_player reads the play state and then mdNoExit, so whoever sees
    // the new kind also sees the player as running and does not skip the Quit.
    set_md_no_exit(true);
    set_play_status(kind);
    return run;
}

void apply_picture_adjustment(rmoutput_video_output& hd, eCntArchType board)
{
    // The V25 board counts as adjusted only when its configuration asks for it. Boards that match
    // neither branch keep what display_opt already holds.
    bool adjusted = board == CNT_ARCH_TYPE_QM_XX || board == CNT_ARCH_TYPE_ALL_IN_PC ||
                    board == CNT_ARCH_TYPE_NEW_V30_VTX || board == CNT_ARCH_TYPE_ALL_IN_PC_V20 ||
                    (board == CNT_ARCH_TYPE_NEW_V25_VTX && sys_cfg_get_brd_video_brightnss_adj() != 0);
    if (adjusted) {
        hd.hue = 1;
        hd.contrast = 224;
        hd.saturation_blue = 192;
        hd.saturation_red = 192;
    } else if (board == CNT_ARCH_TYPE_NEW_V25_VTX) {
        // Written out in full because display_opt is shared with the template and could still hold
        // the adjusted values of an earlier open.
        hd.hue = 0;
        hd.contrast = 128;
        hd.saturation_blue = 128;
        hd.saturation_red = 128;
    }
}

eAvOpRet start_playback(multi_media_contex_type* run, bool video)
{
    // Playback runs on its own task, so success means only that the task was started; an error
    // from RMFPMain shows up later, in TarvoMultiMediaPlayThread.
    RMstatus st = RunPlaybackThreading(run, run->fileHandle, &run->stream_type, &run->pOptions);
    if (st == RM_OK) return eAV_OP_RET_SUCCESS;
    fprintf(stderr, "RMFPMain() returned with error (%s)\n", RMstatusToString(st));
    return fail_open(run, video);
}

eAvOpRet close_player(eMediaPlayStatus kind)
{
    if (play_status() != kind) return eAV_OP_RET_FAILURE;
    tArvoMediaPlayCtrlInfo& info = gTarvoMediaPlayCtrlInfo;
    multi_media_contex_type* run =
        kind == TARVO_MEDIA_IS_PLAY_VIDEO ? info.pRunMainVideoContext : info.pRunMainAudioContext;
    eAvOpRet result = eAV_OP_RET_SUCCESS;
    // When playback has already ended by itself, mdNoExit is false and only the play state and the
    // HDMI thread remain to be dealt with.
    if (md_no_exit()) {
        struct RMFPHandle* h = load_handle(run);
        struct RMFPPlaybackCommand cmd;
        memset(&cmd, 0, sizeof cmd);
        cmd.command = RMFP_Playback_command_Quit;
        for (;;) {
            // A refused send is only reported, and the wait below still decides. RM_PENDING comes
            // back here and sends the Quit again; any other result leaves the loop.
            RMstatus st = RMFPSendCommand(h, &cmd);
            if (st != RM_OK) RMNOTIFY(nullptr, st, "Error executing command\n");
            struct RMFPCommandStatus status;
            memset(&status, 0, sizeof status);
            st = RMFPWaitForCommandCompletion(h, &status, kCommandWaitMs);
            if (st == RM_OK) {
                notify_command_status(run, &status);
                break;
            }
            if (st == RM_TIMEOUT) {
                RMNOTIFY(nullptr, st, "Timeout waiting for command completion\n");
                result = eAV_OP_RET_FAILURE;
                break;
            }
            RMNOTIFY(nullptr, st, "RMFPWaitForCommandCompletion\n");
            if (st != RM_PENDING) {
                result = eAV_OP_RET_FAILURE;
                break;
            }
        }
        while (md_no_exit()) RMMicroSecondSleep(1000);
    }
    // Reached only once the player task has cleared mdNoExit, even after a failed wait. Resetting
    // the state earlier would let begin_open overwrite the run copy while the task still uses it.
    set_play_status(TARVO_MEDIA_IS_PLAY_NONE);
    // OpenTarvoVideo starts no HDMI thread on the old VTX board, so there is none to stop.
    if (kind == TARVO_MEDIA_IS_PLAY_VIDEO && GetCntArchType() != CNT_ARCH_TYPE_OLD_VTX) {
        stop_hdmi_update_thread(true);
    }
    return result;
}

}  // namespace

eAvOpRet OpenTarvoVideo(const char* ipAddr, uint16_t udpPort)
{
    eAvOpRet refused;
    multi_media_contex_type* run = begin_open(ipAddr, udpPort, TARVO_MEDIA_IS_PLAY_VIDEO, &refused);
    if (run == nullptr) return refused;

    eCntArchType board = GetCntArchType();
    RMFPOptions& o = run->pOptions;
    o.demux.system_type = RMFP_system_type_mpeg2_transport;
    run->stream_type.application_type = RMFP_application_type_TARVO_VIDEO;
    o.playback.stc_offset_ms = -500;
    o.playback.stc_compensation = 1;
    o.playback.vcxo_index = 0;
    o.playback.reset_vcxo = 1;
    o.audio.sync_stc = board == CNT_ARCH_TYPE_OLD_VTX ? 0 : 1;

    run->display_opt->hd.standard = gVga_solution(sys_cfg_get_vga_resolution());
    apply_picture_adjustment(run->display_opt->hd, board);
    rmoutput_apply_display_options(run->pHWLib, run->dh_info, run->display_opt, run->display_conf);

    RMstatus st = OpenCommHandler(run, RMFP_application_type_TARVO_VIDEO);
    if (st != RM_OK) return fail_open(run, true);
    // Started before playback, so that fail_open can stop it if the player task cannot be started.
    if (board != CNT_ARCH_TYPE_OLD_VTX) start_hdmi_update_thread(run);
    return start_playback(run, true);
}

eAvOpRet OpenTarvoAudio(const char* ipAddr, uint16_t udpPort)
{
    eAvOpRet refused;
    multi_media_contex_type* run = begin_open(ipAddr, udpPort, TARVO_MEDIA_IS_PLAY_AUDIO, &refused);
    if (run == nullptr) return refused;

    // Unlike video, this leaves the demux system type and the display as they are and starts no
    // HDMI thread, so fail_open is told not to stop one.
    RMFPOptions& o = run->pOptions;
    run->stream_type.application_type = RMFP_application_type_TARVO_AUDIO;
    o.playback.stc_compensation = 0;
    o.playback.vcxo_index = -1;
    o.playback.stc_offset_ms = 0;

    RMstatus st = OpenCommHandler(run, RMFP_application_type_TARVO_AUDIO);
    if (st != RM_OK) return fail_open(run, false);
    return start_playback(run, false);
}

eAvOpRet CloseTarvoVideo()
{
    return close_player(TARVO_MEDIA_IS_PLAY_VIDEO);
}

eAvOpRet CloseTarvoAudio()
{
    return close_player(TARVO_MEDIA_IS_PLAY_AUDIO);
}

eOsBool TarvoPlayerIsQuit()
{
    return md_no_exit() ? eOS_FALSE : eOS_TRUE;
}

eMediaPlayStatus GetTarvoMediaPlayStatus()
{
    return play_status();
}

RMstatus OpenCommHandler(multi_media_contex_type* pContext, RMuint32 streamType)
{
    struct RMFPProfile profile;
    // The magic is in place before RMFPInitProfile runs; the fields below are set after it, so
    // that its defaults cannot overwrite them.
    memset(&profile, 0, sizeof profile);
    profile.magic = RMmagic("01pf");
    RMstatus st = RMFPInitProfile(&profile);
    if (st != RM_OK) {
        fprintf(stderr, "Init profile error (%s)\n", RMstatusToString(st));
        return st;
    }
    profile.pRUA = pContext->pRUA;
    profile.pDCC = pContext->pDCC;
    profile.callback_context = pContext;
    profile.options = pContext->AppOptions.use_http_caching;
    profile.pFontRenderHandle = nullptr;
    if (pContext->pOptions.playback.dmapool_in_rua_mem) {
        profile.open_dmapool = open_dmapool_handler;
        profile.close_dmapool = close_dmapool_handler;
    }
    profile.notify_available_commands = notify_available_commands;
    profile.notify_playback_status = notify_playback_status;
    profile.notify_playback_start = notify_playback_start;
    profile.notify_progress = notify_progress;
    profile.open_bdspu_decoder = open_bdspu_decoder;
    profile.close_bdspu_decoder = close_bdspu_decoder;
    profile.send_bdspu_decoder = send_bdspu_decoder;
    profile.flush_bdspu_decoder = flush_bdspu_decoder;
    profile.notify_pat = notify_pat;
    profile.notify_pmt = notify_pmt;
    profile.notify_stream_metadata = notify_stream_metadata;
    profile.notify_current_streams_properties = notify_current_streams_properties;
    profile.notify_playback_eos = notify_playback_eos;
    // The plug-in main is chosen before RMFPOpenHandle, so an unknown type can return at once with
    // no handle to close.
    if (streamType == RMFP_application_type_TARVO_VIDEO) {
        profile.tarvo_callback = rmplay_main_tarvovideo;
    } else if (streamType == RMFP_application_type_TARVO_AUDIO) {
        profile.tarvo_callback = rmplay_main_tarvoaudio;
    } else {
        return RM_ERROR;
    }

    struct RMFPHandle* handle = nullptr;
    st = RMFPOpenHandle(&profile, &handle);
    if (st != RM_OK) {
        fprintf(stderr, "Open handle error (%s)\n", RMstatusToString(st));
        return st;
    }
    // From here on the closing task can find the handle to send a Quit, and fail_open can close it
    // after a later failure.
    store_handle(pContext, handle);
    pContext->EOS = 0;
    RMFPPlaybackOptions& p = pContext->pOptions.playback;
    if (pContext->AppOptions.disp.route != RMFPRoute_Main && p.close_caption_mode == RMFPCloseCaptionMode_SendToTV) {
        p.close_caption_mode = RMFPCloseCaptionMode_Disabled;
    }
    if (pContext->dh_info != nullptr) {
        pContext->dh_info->cec.RequestImageViewOn = 1;
        pContext->dh_info->cec.RequestActiveSource = 1;
        pContext->dh_info->cec.DeckInfo = CEC_DeckInfo_Play;
    }
    RMuint32 colorMode = 8;
    // The set call serves as a question here: a result other than RM_OK is taken as colour mode
    // not supported and turns force_rgb on.
    if (RUASetProperty(pContext->pRUA, EMHWLIB_MODULE(DispOSDScaler, 0), RMGenericPropertyID_IsColorModeSupported,
                       &colorMode, sizeof colorMode, 0) != RM_OK) {
        pContext->pOptions.picture.force_rgb = 1;
    }
    pContext->OSDAvailable = 0;
    memset(&pContext->metadata, 0, sizeof pContext->metadata);
    memset(&pContext->defaults_metadata, 0, sizeof pContext->defaults_metadata);
    memset(&pContext->stream_properties, 0, sizeof pContext->stream_properties);
    memset(&pContext->current_pat, 0, sizeof pContext->current_pat);
    memset(&pContext->current_pmt, 0, sizeof pContext->current_pmt);

    RMuint32 engine = pContext->pOptions.audio.EngineIndex;
    RMuint32 outputMode = 0;
    // Only the result matters and the value read is dropped: an engine that cannot answer counts
    // as not initialised, and the open fails here rather than during playback.
    st = RUAGetProperty(pContext->pRUA, EMHWLIB_MODULE(AudioEngine, engine), RMAudioEnginePropertyID_StoreOutputMode,
                        &outputMode, sizeof outputMode);
    if (st == RM_OK) return RM_OK;
    RMNOTIFY(nullptr, st, "failed to get engine %lu output options!\n", static_cast<unsigned long>(engine));
    fprintf(stderr, "\n");
    fprintf(stderr, "It seems that the audio engine selected (%lu) has not been properly initialised.\n",
            static_cast<unsigned long>(engine));
    fprintf(stderr, "Make sure that you use '-audio_engine %lu' in example_outports' commandline.\n",
            static_cast<unsigned long>(engine));
    fprintf(stderr, "\n");
    st = RMFPCloseHandle(handle);
    if (st != RM_OK) {
        fprintf(stderr, "close handle error (%s)\n", RMstatusToString(st));
    } else {
        // Cleared so that fail_open, which runs next, does not close the same handle twice. After
        // a failed close it stays stored, and fail_open tries once more.
        store_handle(pContext, nullptr);
    }
    return RM_ERROR;
}

// The file, stream type and options arguments are unused, since the task takes the same fields
// from the context. pContext must therefore stay valid until the task clears mdNoExit.
RMstatus RunPlaybackThreading(multi_media_contex_type* pContext, RMfile /*fileHandle*/,
                              struct RMFPStreamType* /*pStreamType*/, struct RMFPOptions* /*pOptions*/)
{
    tVosTid tid = 0;
    if (VosNewTask(TarvoMultiMediaPlayThread, pContext, eOD_PRIO_HIGH, 4096, &tid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start VorbisDecoerTaskId fail! \r\n");
        return static_cast<RMstatus>(-1);
    }
    VosDelTask(tid);
    return RM_OK;
}

void* TarvoMultiMediaPlayThread(void* pContext)
{
    multi_media_contex_type* ctx = static_cast<multi_media_contex_type*>(pContext);
    struct RMFPHandle* h = load_handle(ctx);
    RMstatus st = RMFPMain(h, ctx->fileHandle, &ctx->stream_type, &ctx->pOptions);
    if (st == RM_OK) {
        printf("close handle ok (%s)\r\n", RMstatusToString(st));
    } else {
        PrintErrorLine("close handle error (%s)\r\n", RMstatusToString(st));
        // Flushed first, as SIGKILL would lose buffered output. With the default hook nothing
        // below runs; a registered hook that returns lets the normal closing go on.
        fflush(stdout);
        up::PlayerKillProcess();
    }
    st = RMFPCloseHandle(h);
    if (st == RM_OK) {
        store_handle(ctx, nullptr);
    } else {
        fprintf(stderr, "close handle error (%s)\n", RMstatusToString(st));
    }
    if (ctx->fileHandle != nullptr) {
        RMCloseFile(ctx->fileHandle);
        ctx->fileHandle = nullptr;
    }
    // Must come last: close_player waits for this flag and then allows a new open, which
    // overwrites the run copy, so the handle and the file have to be dealt with by now. The play
    // state is left to close_player.
    set_md_no_exit(false);
    return nullptr;
}
