// Start-up of the player: the video and audio templates, their run copies
// and the display output.
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/multi_media_app/player_internal.h"
#include "platform/sys/sys.h"

namespace {

// One output mode: the EDID file to force, with or without audio, and the matching timing
// standard.
struct ResolutionRow {
    const char* edid;         // HDMI audio on
    const char* edidNoAudio;  // HDMI audio off
    RMuint32 standard;
};

// The position in the table is the configured VGA resolution index, so the order of the rows must
// stay as it is. Rows 2 and 3 are equal on purpose of the index: both values select the 1366
// files.
const ResolutionRow kResolutions[7] = {
    {"/opt/smp86xx/usr/etc/hdmi1080.bin", "/opt/smp86xx/usr/etc/hdmi1080_no_audio.bin", EMhwlibTVStandard_1080p60},
    {"/opt/smp86xx/usr/etc/hdmi1600.bin", "/opt/smp86xx/usr/etc/hdmi1600_no_audio.bin",
     EMhwlibTVStandard_VESA_1600x1200x60},
    {"/opt/smp86xx/usr/etc/hdmi1366.bin", "/opt/smp86xx/usr/etc/hdmi1366_no_audio.bin",
     EMhwlibTVStandard_VESA_1360x768x60},
    {"/opt/smp86xx/usr/etc/hdmi1366.bin", "/opt/smp86xx/usr/etc/hdmi1366_no_audio.bin",
     EMhwlibTVStandard_VESA_1360x768x60},
    {"/opt/smp86xx/usr/etc/hdmi1280.bin", "/opt/smp86xx/usr/etc/hdmi1280_no_audio.bin", EMhwlibTVStandard_720p60},
    {"/opt/smp86xx/usr/etc/hdmi1024.bin", "/opt/smp86xx/usr/etc/hdmi1024_no_audio.bin",
     EMhwlibTVStandard_VESA_1024x768x60},
    {"/opt/smp86xx/usr/etc/hdmi800.bin", "/opt/smp86xx/usr/etc/hdmi800_no_audio.bin", EMhwlibTVStandard_1080p60},
};

const ResolutionRow& resolution_row(int index)
{
    // An index outside 0 to 6, such as -1 or 7, falls back to row 0, the 1080p entry, so callers
    // need not check the configured value.
    return index >= 0 && index < 7 ? kResolutions[index] : kResolutions[0];
}

// Holds the allocations until start-up has succeeded. ctx[0] is the video template, ctx[1] the
// audio template, and ctx[2] and ctx[3] are their run copies.
struct StartUp {
    multi_media_contex_type* ctx[4] = {};
    struct rmoutput_display_options* opt = nullptr;
    struct rmoutput_display_config* conf = nullptr;
};

// Clean-up of a failed start-up. The SDK instance is the board's and stays.
eAvOpRet fail_start_up(StartUp& s, eAvOpRet result)
{
    multi_media_contex_type* video = s.ctx[0];
    // The contexts are zeroed when allocated, so a null handle means that step was not reached and
    // has nothing to undo. This lets one clean-up serve each point of failure.
    if (video != nullptr) {
        // The debugger was set up on top of the display handles, so it is closed before the
        // display.
        if (video->pDebug != nullptr) rmoutput_debug_close(video->pDebug);
        if (video->pHWLib != nullptr) rmoutput_display_close(video->pHWLib, video->dh_info, s.opt, s.conf);
        if (video->pDCC != nullptr) {
            RMstatus st = DCCClose(video->pDCC);
            if (st != RM_OK) fprintf(stderr, "Cannot close DCC (%s)\n", RMstatusToString(st));
        }
    }
    RMFree(s.opt);
    RMFree(s.conf);
    for (multi_media_contex_type*& c : s.ctx) {
        RMFree(c);
        c = nullptr;
    }
    return result;
}

// Allocates cleared memory. The clean-up depends on this, since it takes a non-null handle as one
// that was really opened.
void* zeroed(size_t size)
{
    void* p = RMMalloc(size);
    if (p != nullptr) RMMemset(p, 0, size);
    return p;
}

}  // namespace

const char* dft_hdmi_solution_file(int index, bool hdmiAudio)
{
    const ResolutionRow& row = resolution_row(index);
    return hdmiAudio ? row.edid : row.edidNoAudio;
}

RMuint32 gVga_solution(int index)
{
    return resolution_row(index).standard;
}

RMstatus init_application_options(struct AppOptions* pAppOptions)
{
    if (pAppOptions == nullptr) {
        fprintf(stderr, "got NULL pointer for %s\n", "pAppOptions");
        return RM_FATALINVALIDPOINTER;
    }
    // Fields not set below stay 0, among them no_disp, no_close and disable_debug_logging; the
    // display is therefore closed on release, and start-up keeps logging on.
    memset(pAppOptions, 0, sizeof *pAppOptions);
    DisplayOptions& d = pAppOptions->disp;
    d.route = RMFPRoute_Main;
    // Zero means not chosen yet; start-up replaces it with the main video scaler before the
    // display options are applied.
    d.scaler_ID = 0;
    d.osd_scaler_ID = DispOSDScaler;
    d.source_window = {0, 0, 4096, 4096};
    d.output_window = {2048, 2048, 4096, 4096};
    d.osd_window = {2048, 2048, 4096, 4096};
    d.deinterlacingmode = 1;
    d.contrast = 128;
    d.brightness = 0;
    d.saturation_cb = 128;
    d.saturation_cr = 128;
    d.black_strip_h = d.black_strip_v = 4096;
    d.cut_strip_h = d.cut_strip_v = 4096;
    d.strip_color.color_space = 3;
    d.strip_color.y = 16;
    d.strip_color.u = 128;
    d.strip_color.v = 128;
    d.strip_color.bits = 8;
    d.scalingmode = 2;
    d.video_alpha = 255;
    d.OSD_alpha = 255;
    pAppOptions->subtitles_osd_height = 720;
    pAppOptions->UserSurfaceMode = 32;
    pAppOptions->LoadUCODE = 1;
    pAppOptions->use_http_caching = 1;
    pAppOptions->UseTerminal = 1;
    pAppOptions->open_font_from_file = 1;
    return RM_OK;
}

// Builds the video template step by step, copies it to the audio template and publishes the
// contexts only at the very end. Any failure goes through fail_start_up and leaves the global
// pointers null, so a later release finds nothing to do.
eAvOpRet InitTarvoMediaPlayCrtlInfo()
{
    // system_wakeup starts the update thread only while this pointer is null, so it has to begin
    // empty.
    hdmi_thread = nullptr;
    hdmi_semaphore = nullptr;
    tArvoMediaPlayCtrlInfo& info = gTarvoMediaPlayCtrlInfo;
    info.pMainVideoContext = info.pMainAudioContext = nullptr;
    info.pRunMainVideoContext = info.pRunMainAudioContext = nullptr;

    StartUp s;
    for (multi_media_contex_type*& c : s.ctx) c = static_cast<multi_media_contex_type*>(zeroed(sizeof *c));
    s.opt = static_cast<struct rmoutput_display_options*>(zeroed(sizeof *s.opt));
    s.conf = static_cast<struct rmoutput_display_config*>(zeroed(sizeof *s.conf));
    // All six allocations are tried first and tested together; the clean-up then frees those that
    // succeeded.
    if (s.ctx[0] == nullptr || s.ctx[1] == nullptr || s.ctx[2] == nullptr || s.ctx[3] == nullptr || s.opt == nullptr ||
        s.conf == nullptr) {
        fprintf(stderr, "Unable to allocate context\n");
        return fail_start_up(s, eAV_OP_RET_NO_RESOURCE);
    }
    multi_media_contex_type* v = s.ctx[0];
    // The template keeps these pointers for later: standby, wake-up and release reach the display
    // settings through the context.
    v->display_opt = s.opt;
    v->display_conf = s.conf;

    RMstatus st = rmoutput_init_display_context(s.opt, s.conf, &v->pHWLib, &v->dh_info);
    if (st != RM_OK) {
        fprintf(stderr, "Error initializing rmoutput context (%s)\n", RMstatusToString(st));
        return fail_start_up(s, eAV_OP_RET_FAILURE);
    }
    eCntArchType board = GetCntArchType();
    if (board != CNT_ARCH_TYPE_OLD_VTX) {
        s.opt->hd.disable_pixel_timer = s.opt->sd.disable_pixel_timer = 1;
        s.opt->hd.use_digital_timing = s.opt->sd.use_digital_timing = 1;
    }
    // Only these three board types force an EDID file. Its name follows the configured resolution
    // and HDMI audio flag: index 4 with audio off selects hdmi1280_no_audio.bin.
    if (board == CNT_ARCH_TYPE_OLD_VTX || board == CNT_ARCH_TYPE_QM_XX || board == CNT_ARCH_TYPE_NEW_V25_VTX) {
        std::string edid =
            board_path(dft_hdmi_solution_file(sys_cfg_get_vga_resolution(), sys_cfg_get_hdmi_audio_flag() != 0));
        snprintf(s.opt->hdmi.edid_force_filename, sizeof s.opt->hdmi.edid_force_filename, "%s", edid.c_str());
    }

    st = RMFPInitOptions(&v->pOptions);
    if (st != RM_OK) {
        fprintf(stderr, "Init options error (%s)\n", RMstatusToString(st));
        return fail_start_up(s, eAV_OP_RET_FAILURE);
    }
    st = init_application_options(&v->AppOptions);
    if (st != RM_OK) {
        fprintf(stderr, "Init display options error (%s)\n", RMstatusToString(st));
        return fail_start_up(s, eAV_OP_RET_FAILURE);
    }

    rmoutput_video_output& hd = s.opt->hd;
    // The bits are added to the mask, so outputs enabled in it before this point remain enabled.
    hd.output_enable_mask |= 0x40;
    if (board != CNT_ARCH_TYPE_OLD_VTX) hd.output_enable_mask |= 0x01;
    hd.standard = EMhwlibTVStandard_720p60;
    hd.frame_info.ForceMask |= 3;
    hd.frame_info.active_format_valid = 1;
    hd.frame_info.active_format = 8;
    hd.frame_info.frame_aspect_ratio_X = hd.frame_info.frame_aspect_ratio_Y = 0;
    hd.frame_info.pixel_aspect_ratio_X = hd.frame_info.pixel_aspect_ratio_Y = 0;
    s.conf->cav.output_enable = 1;
    s.opt->resolution_target.target = 0;

    RMFPOptions& o = v->pOptions;
    o.video.VideoScalerID = static_cast<RMuint32>(v->AppOptions.disp.scaler_ID);
    o.picture.alpha = static_cast<RMuint8>(v->AppOptions.disp.OSD_alpha & 0xFF);
    o.picture.force_rgb = 1;
    o.playback.linear_mode = 1;
    o.playback.dmapool_in_rua_mem = 1;
    o.playback.rmfp_in_a_thread = 1;
    o.audio.MsbFirst = 0;
    o.demux.multicast_count = 0;
    if (v->AppOptions.disable_debug_logging) {
        verbose_stdout = 0;
        verbose_stderr = 0;
    } else {
        printf("Logging enabled\n");
    }

    // The RUA instance is borrowed from the board. Neither the failure path nor the release closes
    // it, unlike the DCC opened on top of it.
    v->pRUA = gpRUAP;
    st = DCCOpen(v->pRUA, &v->pDCC);
    if (st != RM_OK) {
        fprintf(stderr, "Error Opening DCC! (%s)\n", RMstatusToString(st));
        return fail_start_up(s, eAV_OP_RET_FAILURE);
    }
    st = DCCSetMemoryManager(v->pDCC, o.playback.DRAMIndex);
    if (st != RM_OK) {
        fprintf(stderr, "Error setting DCC DRAM controller index! (%s)\n", RMstatusToString(st));
        return fail_start_up(s, eAV_OP_RET_FAILURE);
    }
    st = DCCInitChainEx(v->pDCC, 1);
    if (st != RM_OK) {
        fprintf(stderr, "Cannot initialize display chain (%s)\n", RMstatusToString(st));
        return fail_start_up(s, eAV_OP_RET_FAILURE);
    }
    // init_application_options sets LoadUCODE to 1, so this start-up takes the loading branch.
    if (v->AppOptions.LoadUCODE) {
        st = DCCInitMicroCodeEx(v->pDCC, 1);
        if (st != RM_OK) {
            fprintf(stderr, "Cannot initialize microcode (%s)\n", RMstatusToString(st));
            return fail_start_up(s, eAV_OP_RET_FAILURE);
        }
    } else {
        printf("INFO: -noucode is meaningful only in legacy 'non-XLU' mode, it has no effect here\n");
    }

    // The callbacks connect the display library to the RUA instance and must be in place before
    // the display options are applied through it. system_wakeup keeps the same order.
    st = rmoutput_rua_fill_callbacks(v->pRUA, v->pHWLib);
    if (st != RM_OK) {
        fprintf(stderr, "Error creating rmoutput instance! %s\n", RMstatusToString(st));
        return fail_start_up(s, eAV_OP_RET_FAILURE);
    }
    // The defaults leave the scaler at 0, so the main video scaler is chosen here. Both fields are
    // set because VideoScalerID was copied from the old value earlier.
    if (v->AppOptions.disp.scaler_ID == 0) {
        v->AppOptions.disp.scaler_ID = DispMainVideoScaler;
        o.video.VideoScalerID = DispMainVideoScaler;
    }

    st = rmoutput_apply_display_options(v->pHWLib, v->dh_info, s.opt, s.conf);
    if (st != RM_OK) {
        fprintf(stderr, "Can not set display options! %s\n", RMstatusToString(st));
        return fail_start_up(s, eAV_OP_RET_FAILURE);
    }
    st = rmoutput_debug_init(v->pHWLib, v->dh_info, s.opt, s.conf, v->AppOptions.BoardIndex, &v->pDebug);
    if (st != RM_OK || v->pDebug == nullptr) {
        fprintf(stderr, "Error opening interactive debugger! %s\n", RMstatusToString(st));
        return fail_start_up(s, eAV_OP_RET_FAILURE);
    }

    v->pHandle = nullptr;
    multi_media_contex_type* a = s.ctx[1];
    // Copied only now, so the audio template gets the finished options and handles. It shares the
    // display, DCC and debugger with the video template; these are released once, through the
    // video template.
    memcpy(a, v, sizeof *a);
    RMFPAudioOptions& ao = a->pOptions.audio;
    // From here on the two templates differ: audio starts as 16-bit PCM at 44100 Hz.
    ao.Codec = AudioDecoder_Codec_PCM;
    ao.SubCodec = 0;
    ao.ChannelAssign = 1;
    ao.bit_per_sample = 16;
    ao.PCMSamplingFrequency = 44100;
    ao.sync_stc = 1;

    info.pMainVideoContext = v;
    info.pMainAudioContext = a;
    // The run copies are still all zero when they are published here.
    info.pRunMainVideoContext = s.ctx[2];
    info.pRunMainAudioContext = s.ctx[3];
    InitSysTimeFromBoard();
    return eAV_OP_RET_SUCCESS;
}

// Releases what start-up built. The shared handles are closed through the video template alone,
// since the audio template holds the same pointers and would close them twice.
void RelTarvoMediaResource()
{
    tArvoMediaPlayCtrlInfo& info = gTarvoMediaPlayCtrlInfo;
    multi_media_contex_type* v = info.pMainVideoContext;
    // Covers a start-up that failed as well as a second call, because the pointers are cleared
    // below.
    if (v == nullptr) return;
    // The update thread is stopped before the display and the contexts it may have been started
    // with go away.
    stop_hdmi_update_thread(false);
    if (v->pDebug != nullptr) rmoutput_debug_close(v->pDebug);
    // After a standby the handle is null and the display is closed already; no_close leaves it
    // open deliberately.
    if (!v->AppOptions.no_disp && !v->AppOptions.no_close && v->pHWLib != nullptr) {
        RMstatus st = rmoutput_display_close(v->pHWLib, v->dh_info, v->display_opt, v->display_conf);
        if (st != RM_OK) fprintf(stderr, "Can not close display! %s\n", RMstatusToString(st));
    }
    RMFree(v->display_opt);
    RMFree(v->display_conf);
    if (v->pDCC != nullptr) {
        RMstatus st = DCCClose(v->pDCC);
        if (st != RM_OK) fprintf(stderr, "Cannot close DCC (%s)\n", RMstatusToString(st));
    }
    // The pointers are saved and the globals cleared before the memory is freed, so the globals do
    // not point to freed contexts.
    multi_media_contex_type* ctx[4] = {info.pMainVideoContext, info.pMainAudioContext, info.pRunMainVideoContext,
                                       info.pRunMainAudioContext};
    info.pMainVideoContext = info.pMainAudioContext = nullptr;
    info.pRunMainVideoContext = info.pRunMainAudioContext = nullptr;
    for (multi_media_contex_type* c : ctx) RMFree(c);
}
