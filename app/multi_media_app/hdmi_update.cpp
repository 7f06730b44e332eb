// The HDMI update thread: services the display's HDMI link every 50 ms,
// takes CEC power requests and sends the stream's colour information.
#include <cstdio>
#include <cstring>

#include "app/multi_media_app/player_internal.h"

// Runs a worker thread that refreshes the HDMI output, consumes CEC power requests and applies the
// colour settings of extended-gamut streams. start_hdmi_update_thread stores the semaphore before
// it creates the thread, and local_hdmi_update_loop then repeats its pass until run_hdmi is 0.
// Once the thread handle is stored too, a pass runs only while it holds the semaphore.
// stop_hdmi_update_thread clears the flag, waits for the thread and deletes the semaphore last.
std::atomic<RMuint8> run_hdmi{1};
std::atomic<RMthread> hdmi_thread{nullptr};
std::atomic<RMsemaphore> hdmi_semaphore{nullptr};

namespace {

const RMuint64 kPassUs = 50000;

bool is_xvycc(RMuint32 cs)
{
    // The range test relies on the extended colour spaces having consecutive values between these
    // two enumerators.
    return cs >= EMhwlibColorSpace_xvYCC_601 && cs <= EMhwlibColorSpace_xvYCC_709_0_255;
}

// The extended colour space of the decoded frames; 0 drops the announcement.
RMuint32 frame_color_space(multi_media_contex_type* ctx)
{
    struct RMFrameInfo frame = {};
    RMuint32 module = EMHWLIB_MODULE(VideoDecoder, ctx->pOptions.video.DecoderIndex);
    // If the decoder can't describe its frames, xvYCC_709 is assumed, so the announcement still
    // goes out.
    if (rmoutput_get_property(ctx->pHWLib, module, RMGenericPropertyID_FrameInfo, &frame, sizeof frame) != RM_OK) {
        return EMhwlibColorSpace_xvYCC_709;
    }
    switch (frame.ColorSpace) {
    case EMhwlibColorSpace_RGB_16_235:
    case EMhwlibColorSpace_RGB_0_255:
        return 0;
    case EMhwlibColorSpace_YUV_601:
        return EMhwlibColorSpace_xvYCC_601;
    case EMhwlibColorSpace_YUV_709:
        return EMhwlibColorSpace_xvYCC_709;
    case EMhwlibColorSpace_YUV_601_0_255:
        return EMhwlibColorSpace_xvYCC_601_0_255;
    case EMhwlibColorSpace_YUV_709_0_255:
        return EMhwlibColorSpace_xvYCC_709_0_255;
    default:
        // A frame that already carries an extended colour space keeps it; cs_algo is consulted
        // only for the remaining values.
        if (is_xvycc(frame.ColorSpace)) return frame.ColorSpace;
        // No colour space: the video options' algorithm decides.
        if (ctx->pOptions.video.cs_algo == 1) return EMhwlibColorSpace_xvYCC_601;
        if (ctx->pOptions.video.cs_algo == 2) return EMhwlibColorSpace_xvYCC_709;
        return frame.Height > 720 ? EMhwlibColorSpace_xvYCC_709 : EMhwlibColorSpace_xvYCC_601;
    }
}

// The output colour space for the display's digital colour space, and the
// gamut profile bit it needs (0: no gamut packet).
RMuint32 output_color_space(RMuint32 digital, RMuint8* profileBit)
{
    switch (digital) {
    case EMhwlibColorSpace_RGB_16_235:
    case EMhwlibColorSpace_RGB_0_255:
        *profileBit = 0;
        return digital;
    case EMhwlibColorSpace_YUV_601:
    case EMhwlibColorSpace_xvYCC_601:
        *profileBit = 1;
        return EMhwlibColorSpace_xvYCC_601;
    case EMhwlibColorSpace_YUV_601_0_255:
    case EMhwlibColorSpace_xvYCC_601_0_255:
        *profileBit = 1;
        return EMhwlibColorSpace_xvYCC_601_0_255;
    case EMhwlibColorSpace_YUV_709_0_255:
        *profileBit = 2;
        return EMhwlibColorSpace_xvYCC_709_0_255;
    case EMhwlibColorSpace_xvYCC_709:
    case EMhwlibColorSpace_xvYCC_709_0_255:
        *profileBit = 2;
        return digital;
    // Plain YUV_709 lands here too and becomes xvYCC_709 with profile bit 2.
    default:
        *profileBit = 2;
        return EMhwlibColorSpace_xvYCC_709;
    }
}

void report(RMstatus st, const char* text)
{
    // Failures are only logged, so the later steps of update_color_info still run. The text goes
    // through "%s" so that a percent sign in it is not taken as a format.
    if (st != RM_OK) RMNOTIFY(nullptr, st, "%s", text);
}

// Extended-gamut colour information of the stream, passed to the HDMI sink.
void update_color_info(multi_media_contex_type* ctx)
{
    struct RMAVCHDColorInfo avchd = {};
    RMuint32 decoder = EMHWLIB_MODULE(VideoDecoder, ctx->pOptions.video.DecoderIndex);
    if (rmoutput_get_property(ctx->pHWLib, decoder, RMGenericPropertyID_AVCHDColorInf, &avchd, sizeof avchd) != RM_OK ||
        !avchd.ExtendedGamut) {
        // Streams without extended gamut leave here, before any display option, decoder property
        // or HDMI packet is changed.
        return;
    }
    RMuint32 frameSpace = frame_color_space(ctx);
    bool announce = frameSpace != 0;
    RMuint8 profileBit = 0;
    RMuint32 outSpace = output_color_space(ctx->display_conf->digital_color_space, &profileBit);

    RMuint8 header[RMOUTPUT_GAMUT_HEADER_SIZE] = {};
    // The header stays all zero for RGB frames or an RGB output, and header[0] later serves as the
    // sign that a packet was built.
    if (announce && profileBit != 0) {
        header[0] = 0x0A;
        header[2] = '0';
        // The gamut data starts at byte 3, so RMOUTPUT_GAMUT_HEADER_SIZE must be at least 3 plus
        // the size of GamutData.
        memcpy(header + 3, avchd.GamutData, sizeof avchd.GamutData);
        memcpy(ctx->display_opt->hdmi.gamut_metadata, header, sizeof header);
        // display_opt is shared with rmoutput_display_update, which sees this colour space on the
        // loop's next pass.
        ctx->display_opt->resolution_target.color_space = outSpace;
    }
    bool gamut = header[0] != 0;
    if (profileBit != 0) {
        // Bit 0 is required in either case: profileBit 1 gives wanted 1, and profileBit 2 gives 3.
        // A sink with profiles 1 fails the second test, since 1 & 3 is 1, and the packet is
        // switched off.
        RMuint8 wanted = static_cast<RMuint8>(profileBit | 1);
        if ((ctx->dh_info->sink_gamut.profiles & wanted) == wanted) {
            fprintf(stderr, "EDID support for requested gamut meta data profile 0\n");
        } else {
            fprintf(stderr, "EDID does not support the requested gamut meta data profile!\n");
            gamut = false;
        }
    }

    // The stream's own colour space takes precedence; the configured one is used only when nothing
    // is announced and force_input_color_space is set.
    RMuint32 force = announce ? frameSpace : ctx->pOptions.video.input_color_space;
    if (announce || ctx->pOptions.video.force_input_color_space) {
        report(
            rmoutput_set_property(ctx->pHWLib, decoder, RMVideoDecoderPropertyID_ForceColorSpace, &force, sizeof force),
            "Can not set Input Color Space\n");
    }
    report(rmoutput_set_property(ctx->pHWLib, 0, RMGenericPropertyID_FrameInfoForce, &ctx->display_opt->hd.frame_info,
                                 sizeof ctx->display_opt->hd.frame_info),
           "Can not set FrameInfoForce");
    RMuint32 validate = 1;
    report(rmoutput_set_property(ctx->pHWLib, 0, RMGenericPropertyID_Validate, &validate, sizeof validate),
           "Can not validate Digital Output");
    report(hdmi_packet_AVI_ColorSpace(ctx->dh_info, outSpace), "Can not set HDMI color space\n");
    // The call is made even without gamut data, with 0 as the last argument.
    report(hdmi_packet(ctx->dh_info, header, gamut ? 1 : 0), "Can not enable Gamut MetaData packet\n");
}

void service_cec_power(multi_media_contex_type* ctx)
{
    rmoutput_cec& cec = ctx->dh_info->cec;
    // Requests are looked at only while Update is set. All three flags are cleared afterwards so
    // that the next pass does not report the same request again. The standby request lives on in
    // ReceivedCECStandby, while a wake-up is only printed.
    if (!cec.Update) return;
    if (cec.StandbyRequest) {
        fprintf(stderr, "CEC REQUEST:      ---   S T A N D B Y   ---\n");
        ctx->ReceivedCECStandby = 1;
    }
    if (cec.WakeupRequest) fprintf(stderr, "CEC REQUEST:      ---   W A K E U P   ---\n");
    cec.StandbyRequest = 0;
    cec.WakeupRequest = 0;
    cec.Update = 0;
}

}  // namespace

void local_hdmi_update_loop(void* pContext)
{
    multi_media_contex_type* ctx = static_cast<multi_media_contex_type*>(pContext);
    do {
        if (ctx->dh_info != nullptr) {
            RMsemaphore sem = hdmi_semaphore.load();
            bool taken = false;
            bool skip = false;
            if (hdmi_thread.load() != nullptr && sem != nullptr) {
                // The lock is tried, not waited for: if it is held elsewhere, this pass is skipped
                // and the next one tries again after the sleep.
                taken = RMTryWaitForSemaphore(sem) == RM_OK;
                if (!taken) {
                    RMNOTIFY(nullptr, RM_ERROR, "Failed to wait for thread lock!\n");
                    skip = true;
                }
            }
            if (!skip) {
                rmoutput_display_update(ctx->pHWLib, ctx->dh_info, ctx->display_opt, ctx->display_conf);
                service_cec_power(ctx);
                update_color_info(ctx);
            }
            // Released only if this pass took it; an extra release would raise the count and let
            // two holders in.
            if (taken) RMReleaseSemaphore(sem, 1);
        }
        // Paced also without an HDMI context.
        RMMicroSecondSleep(kPassUs);
    } while (run_hdmi.load() != 0);
}

bool start_hdmi_update_thread(multi_media_contex_type* pContext)
{
    // Set before the thread exists, because a 0 left by an earlier stop would end the new loop
    // after its first pass.
    run_hdmi = 1;
    RMsemaphore sem = RMCreateSemaphore(1);
    hdmi_semaphore = sem;
    RMthread t = RMCreateThreadWithPriority("HDMIUpdateThread", local_hdmi_update_loop, pContext, 0,
                                            pContext->AppOptions.hdmi_nice);
    if (t == nullptr) {
        run_hdmi = 0;
        hdmi_semaphore = nullptr;
        RMDeleteSemaphore(sem);
        return false;
    }
    hdmi_thread = t;
    return true;
}

void stop_hdmi_update_thread(bool announce)
{
    run_hdmi = 0;
    // The exchange hands the handle to one caller, so a repeated stop finds null and does not wait
    // for the same thread twice.
    RMthread t = hdmi_thread.exchange(nullptr);
    if (t != nullptr) {
        if (announce) printf("wait for hdmi thread end!!!!!!!!!!\n");
        RMWaitForThreadToFinish(t);
    }
    // Deleted only after the thread has ended, since a running pass may still hold it.
    RMsemaphore sem = hdmi_semaphore.exchange(nullptr);
    if (sem != nullptr) RMDeleteSemaphore(sem);
}
