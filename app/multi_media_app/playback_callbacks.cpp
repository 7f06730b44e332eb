// Callbacks of the framework profile: DMA pools, stream tables and
// properties, playback state, progress and the end of the stream.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/multi_media_app/player_internal.h"

namespace {

// Implements the callbacks through which the playback framework opens and closes DMA pools,
// delivers stream tables and properties, and reports state, progress and the end of the stream.
// The context arrives as an untyped pointer, and the handlers refuse a null one through missing().
// What is reported gets copied into that context and printed. notify_playback_start clears EOS and
// sets playback_started, after which notify_available_commands prints each new mask;
// notify_playback_eos sets EOS again.
const RMuint32 kDramTypeDmaPool = 57;

// Prints the name and returns the error status, so that a handler can log and leave in a single
// return statement.
RMstatus missing(const char* name)
{
    fprintf(stderr, "got NULL pointer for %s\n", name);
    return RM_FATALINVALIDPOINTER;
}

multi_media_contex_type* context_of(void* p)
{
    return static_cast<multi_media_contex_type*>(p);
}

const char* progress_name(RMuint32 type)
{
    switch (type) {
    case RMFP_progress_type_buffering:
        return "buffering";
    case RMFP_progress_type_detection:
        return "detection";
    case RMFP_progress_type_index_creation:
        return "index creation";
    case RMFP_progress_type_wait_for_picture:
        return "wait for picture";
    case RMFP_progress_type_file_reading:
        return "file reading";
    case RMFP_progress_type_attachment_extraction:
        return "attachment extraction";
    case RMFP_progress_type_scanning_subs:
        return "scanning subs";
    default:
        return "unknown";
    }
}

}  // namespace

RMstatus open_dmapool_handler(void* pContext, struct RMFPDMAPoolProfile* pProfile, struct RUABufferPool** ppDMAPool)
{
    if (pContext == nullptr) return missing("pContext");
    if (pProfile == nullptr) return missing("pProfile");
    if (ppDMAPool == nullptr) return missing("ppDMAPool");
    multi_media_contex_type* ctx = context_of(pContext);
    // Without dmapool_in_rua_mem the library provides the pool's memory. With it, the memory is
    // allocated here from the configured DRAM and must be freed by close_dmapool_handler.
    if (!ctx->pOptions.playback.dmapool_in_rua_mem) {
        RMstatus st = RUAOpenPool(ctx->pRUA, pProfile->ModuleID, pProfile->BufferCount, pProfile->BufferSize_log2,
                                  pProfile->Direction, ppDMAPool);
        if (st != RM_OK) RMNOTIFY(nullptr, st, "Cannot open DMA pool\n");
        return st;
    }
    RMuint32 dram = ctx->pOptions.playback.DRAMIndex;
    // Computed in 64 bits so that an oversized pool is noticed instead of wrapping: 16 buffers of
    // 2^15 bytes give 524288, while 0x20000 such buffers give 2^32, which no longer fits and
    // becomes 0.
    uint64_t size64 = static_cast<uint64_t>(pProfile->BufferCount) << pProfile->BufferSize_log2;
    RMuint32 size = size64 > 0xFFFFFFFFu || pProfile->BufferSize_log2 >= 32 ? 0 : static_cast<RMuint32>(size64);
    // Size 0 skips the allocation, so an empty or oversized pool ends in the same out-of-memory
    // return as a failed RUAMalloc.
    RMuint32 area = size != 0 ? RUAMalloc(ctx->pRUA, dram, kDramTypeDmaPool, size) : 0;
    if (area == 0) {
        RMNOTIFY(nullptr, RM_FATALOUTOFMEMORY, "Cannot allocate %lu of RUA memory in DRAM %lu\n",
                 static_cast<unsigned long>(size), static_cast<unsigned long>(dram));
        return RM_FATALOUTOFMEMORY;
    }
    RMstatus st = RUAOpenPoolWithRUAArea(ctx->pRUA, area, size, pProfile->ModuleID, pProfile->BufferSize_log2,
                                         pProfile->Direction, ppDMAPool);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "Cannot open DMA pool in RUAArea 0x%08lx\n", static_cast<unsigned long>(area));
        // The caller gets an error and no pool to close, so the area has to be given back here or
        // it would be lost.
        RUAFree(ctx->pRUA, area);
    }
    return st;
}

RMstatus close_dmapool_handler(void* pContext, struct RUABufferPool* pDMAPool)
{
    if (pContext == nullptr) return missing("pContext");
    if (pDMAPool == nullptr) return missing("pDMAPool");
    multi_media_contex_type* ctx = context_of(pContext);
    // This must be the same setting the pool was opened with; if it were switched off in between,
    // the area would never be freed.
    if (ctx->pOptions.playback.dmapool_in_rua_mem) {
        // The area is found through the pool, so it has to be looked up while the pool is still
        // open.
        RMuint32 area = RUAPoolGetRUAArea(pDMAPool);
        if (area != 0) RUAFree(ctx->pRUA, area);
    }
    return RUAClosePool(pDMAPool);
}

// The four bdspu handlers accept the calls without decoding anything: they fail only on a null
// context, and data given to send_bdspu_decoder is dropped.
RMstatus open_bdspu_decoder(void* pContext, void*)
{
    return pContext == nullptr ? missing("pContext") : RM_OK;
}

RMstatus close_bdspu_decoder(void* pContext, void*)
{
    return pContext == nullptr ? missing("pContext") : RM_OK;
}

RMstatus send_bdspu_decoder(void* pContext, void*, RMuint8*, RMuint32)
{
    return pContext == nullptr ? missing("pContext") : RM_OK;
}

RMstatus flush_bdspu_decoder(void* pContext, void*)
{
    return pContext == nullptr ? missing("pContext") : RM_OK;
}

RMstatus notify_pat(void* pContext, struct RMFPPAT* pPAT)
{
    if (pContext == nullptr) return missing("pContext");
    if (pPAT == nullptr) return missing("pPAT");
    // A null table is accepted as long as it claims no programs.
    if (pPAT->pContent == nullptr && pPAT->program_count > 0) return missing("pPAT->pContent");
    multi_media_contex_type* ctx = context_of(pContext);
    // Entries beyond RMFP_MAX_PAT_PROGRAMS are cut off, which keeps the copy inside
    // current_pat_entries; the stored count is the reduced one.
    RMuint32 n = pPAT->program_count < RMFP_MAX_PAT_PROGRAMS ? pPAT->program_count
                                                             : static_cast<RMuint32>(RMFP_MAX_PAT_PROGRAMS);
    if (n > 0) memcpy(ctx->current_pat_entries, pPAT->pContent, n * sizeof *pPAT->pContent);
    ctx->current_pat.program_count = n;
    // Points at the context's own array, so the stored table does not depend on the framework's
    // buffer after the callback returns.
    ctx->current_pat.pContent = ctx->current_pat_entries;
    printf("\nPAT:  Number - PID (%lu PMT)\n", static_cast<unsigned long>(n));
    for (RMuint32 i = 0; i < n; ++i) {
        const RMFPPATEntry& e = ctx->current_pat_entries[i];
        printf("    #%04d  - 0x%04x (%d)\n", e.program_number, e.pmt_pid, e.pmt_pid);
    }
    return RM_OK;
}

RMstatus notify_pmt(void* pContext, struct RMFPPMT* pPMT)
{
    if (pContext == nullptr) return missing("pContext");
    if (pPMT == nullptr) return missing("pPMT");
    if (pPMT->pContent == nullptr && pPMT->stream_count > 0) return missing("pPMT->pContent");
    multi_media_contex_type* ctx = context_of(pContext);
    RMuint32 n =
        pPMT->stream_count < RMFP_MAX_PMT_STREAMS ? pPMT->stream_count : static_cast<RMuint32>(RMFP_MAX_PMT_STREAMS);
    if (n > 0) memcpy(ctx->current_pmt_entries, pPMT->pContent, n * sizeof *pPMT->pContent);
    // The whole structure is copied first; the count and the pointer must be replaced afterwards,
    // or this copy would bring back the framework's uncapped count and its buffer.
    ctx->current_pmt = *pPMT;
    ctx->current_pmt.stream_count = n;
    ctx->current_pmt.pContent = ctx->current_pmt_entries;
    printf("\nPMT:  Type    - PID #%d\n", pPMT->program_number);
    printf("    pcr      - 0x%04x (%d)\n", pPMT->pcr_pid, pPMT->pcr_pid);
    for (RMuint32 i = 0; i < n; ++i) {
        const RMFPPMTEntry& e = ctx->current_pmt_entries[i];
        printf("    0x%04x   - 0x%04x (%d)\n", e.stream_type, e.pid, e.pid);
    }
    return RM_OK;
}

RMstatus notify_stream_metadata(void* pContext, struct RMFPStreamMetadata* pStreamMetadata)
{
    if (pContext == nullptr) return missing("pContext");
    if (pStreamMetadata == nullptr) return missing("pStreamMetadata");
    multi_media_contex_type* ctx = context_of(pContext);
    ctx->metadata = *pStreamMetadata;
    // A second copy is kept so that later changes to metadata leave the values as delivered at
    // hand.
    ctx->defaults_metadata = *pStreamMetadata;
    print_stream_metadata(&ctx->metadata);
    return RM_OK;
}

RMstatus notify_current_streams_properties(void* pContext, struct RMFPStreamProperties* pStreamProperties)
{
    if (pContext == nullptr) return missing("pContext");
    if (pStreamProperties == nullptr) return missing("pStreamProperties");
    multi_media_contex_type* ctx = context_of(pContext);
    const RMFPStreamProperties& in = *pStreamProperties;
    RMFPStreamProperties& out = ctx->stream_properties;
    // Only the parts marked valid are taken over, so an update that carries just audio keeps the
    // video, subtitle and picture data stored earlier.
    if (in.valid_properties_mask & RMFP_stream_properties_video) out.video = in.video;
    if (in.valid_properties_mask & RMFP_stream_properties_audio) out.audio = in.audio;
    if (in.valid_properties_mask & RMFP_stream_properties_subtitles) out.subtitles = in.subtitles;
    if (in.valid_properties_mask & RMFP_stream_properties_picture) out.picture = in.picture;
    // Valid bits add up over the calls and are not cleared here: a stored 0x1 and a new 0x2 give
    // 0x3. Bits above the low four are ignored.
    out.valid_properties_mask |= in.valid_properties_mask & 0x0F;
    print_current_streams_properties(&out);

    eCntArchType board = GetCntArchType();
    // On these two board types the scaled picture size becomes the frame's aspect ratio, and the
    // display options are applied again. Testing the incoming mask, not the merged one, avoids
    // doing so for updates without video.
    if ((in.valid_properties_mask & RMFP_stream_properties_video) != 0 &&
        (board == CNT_ARCH_TYPE_OLD_VTX || board == CNT_ARCH_TYPE_NEW_V25_VTX) && ctx->display_opt != nullptr) {
        ctx->display_opt->hd.frame_info.frame_aspect_ratio_X = in.video.scaled_width;
        ctx->display_opt->hd.frame_info.frame_aspect_ratio_Y = in.video.scaled_height;
        rmoutput_apply_display_options(ctx->pHWLib, ctx->dh_info, ctx->display_opt, ctx->display_conf);
    }
    return RM_OK;
}

RMstatus notify_available_commands(void* pContext, RMuint32 mask)
{
    if (pContext == nullptr) return missing("pContext");
    multi_media_contex_type* ctx = context_of(pContext);
    ctx->availableCommandsMask = mask;
    // Before the first start the mask is only stored; notify_playback_start prints the commands
    // then.
    if (ctx->playback_started) show_available_commands(ctx);
    return RM_OK;
}

RMstatus notify_playback_status(void* pContext, struct RMFPPlaybackStatus* pStatus)
{
    if (pContext == nullptr) return missing("pContext");
    if (pStatus == nullptr) return missing("pStatus");
    // The status is stored before the switch, so a state that prints nothing is still recorded.
    context_of(pContext)->current_status = *pStatus;
    long n = static_cast<long>(pStatus->N);
    unsigned long m = static_cast<unsigned long>(pStatus->M);
    switch (pStatus->state) {
    case RMFP_Playback_state_Playing:
        printf("State: Playing, speed: %ld/%lu\n", n, m);
        break;
    case RMFP_Playback_state_Paused:
        printf("State: Paused\n");
        break;
    case RMFP_Playback_state_Stopped:
        printf("State: Stopped\n");
        break;
    case RMFP_Playback_state_NextPic:
        printf("State: Next picture...\n");
        break;
    case RMFP_Playback_state_IForward:
        printf("State: Iframe fwd, speed: %ld/%lu\n", n, m);
        break;
    case RMFP_Playback_state_IBackward:
        printf("State: Iframe rwd, speed: %ld/%lu\n", n, m);
        break;
    case RMFP_Playback_state_SlowForward:
    case RMFP_Playback_state_SlowBackward:
        printf("State: ????\n");
        break;
    case RMFP_Playback_state_SilentForward:
        printf("State: Silent fwd, speed: %ld/%lu\n", n, m);
        break;
    case RMFP_Playback_state_SilentBackward:
        printf("State: Silent rwd, speed: %ld/%lu\n", n, m);
        break;
    case RMFP_Playback_state_Buffering:
        printf("State: Buffering...\n");
        break;
    case RMFP_Playback_state_Quitting:
        printf("State: Quitting...\n");
        break;
    case RMFP_Playback_state_PlayingIFrame:
        printf("State: Playing Iframe, speed: %ld/%lu\n", n, m);
        break;
    default:
        break;
    }
    return RM_OK;
}

RMstatus notify_playback_start(void* pContext)
{
    if (pContext == nullptr) return missing("pContext");
    multi_media_contex_type* ctx = context_of(pContext);
    if (!ctx->video_scaler_options_applied) {
        RMstatus st = apply_video_scaler_option(ctx);
        if (st != RM_OK) {
            fprintf(stderr, "Cannot apply video scaler options\n");
            return st;
        }
        // The options count as applied only when bit 0 of ActiveScalers is set; otherwise the next
        // start applies them again.
        if (ctx->ActiveScalers & 1) ctx->video_scaler_options_applied = 1;
    }
    ctx->EOS = 0;
    // The pause and the command list belong to the first start; later starts skip both because
    // playback_started is already set.
    if (!ctx->playback_started) {
        if (ctx->AppOptions.start_in_pause) {
            printf("Press 'p' to start playing\n");
            for (;;) {
                if (!RMKeyAvailable(10000)) continue;
                RMuint8 key = RMGetKey();
                if (key == 'p') break;
                // Quitting here returns before playback_started is set, so the framework sees a
                // failed start.
                if (key == 'Q' || key == 'q') return RM_ERROR;
                // Keys other than 'p' and 'q' are passed to the output debugger if there is one,
                // and the wait goes on.
                if (ctx->pDebug != nullptr) rmoutput_debugger(ctx->pDebug, key);
            }
        }
        show_available_commands(ctx);
    }
    ctx->playback_started = 1;
    printf("\nPlayback has started...\n");
    return RM_OK;
}

RMstatus notify_progress(void* pContext, struct RMFPProgress* pProgress, RMbool* pAbort)
{
    if (pContext == nullptr) return missing("pContext");
    if (pProgress == nullptr) return missing("pProgress");
    multi_media_contex_type* ctx = context_of(pContext);
    // detect_only silences the progress output, but the abort check below still runs.
    if (!ctx->pOptions.playback.detect_only) {
        const char* name = progress_name(pProgress->type);
        if (pProgress->info_type == RMFP_progress_info_type_percentage) {
            RMint64 v = pProgress->value;
            RMuint64 now = RMGetTimeInMicroSeconds();
            if (v == 100) {
                // The time is measured from the last report of 0 percent, which is where
                // StartOfProgressTime is set; dividing by 1000 turns microseconds into
                // milliseconds.
                printf("\nEnd of [%s] (time spent %llu ms)\n", name,
                       static_cast<unsigned long long>((now - ctx->StartOfProgressTime) / 1000));
            } else if (v == 0) {
                ctx->StartOfProgressTime = now;
                // Without this reset a second run would print nothing until it had passed the last
                // percentage of the run before.
                ctx->LastProgress = 0;
                printf("Start of [%s]\n", name);
            } else if (v == -1) {
                // A value of -1 means that the percentage is unknown; a dot is printed at most
                // once every 10 ms, however often the callback is called.
                if (now - ctx->LastUnknownProgressTime >= 10000) {
                    printf(".");
                    ctx->LastUnknownProgressTime = now;
                }
            } else if (v > ctx->LastProgress + 6) {
                printf("[%s] %ld%%\n", name, static_cast<long>(v));
                // Limits the output to steps of at least 7 points: after 0, a 6 prints nothing and
                // a 7 does, and the next line comes at 14 or more.
                ctx->LastProgress = static_cast<RMint32>(v);
            }
        } else if (pProgress->info_type == RMFP_progress_info_type_size) {
            printf("[%s] %lld bytes\n", name, static_cast<long long>(pProgress->value));
        }
    }
    // The framework asks for an abort decision by passing a pointer; without one no command is
    // fetched here.
    if (pAbort != nullptr) {
        *pAbort = 0;
        struct RMFPPlaybackCommand cmd;
        if (_get_command(ctx, 1, &cmd, 0) == RM_OK && cmd.command == RMFP_Playback_command_Quit) {
            printf("\nSignaling 'abort'...\n");
            *pAbort = 1;
        }
    }
    // The progress dots have no newline, so without the flush they could stay in the output
    // buffer.
    fflush(stdout);
    return RM_OK;
}

RMstatus notify_playback_eos(void* pContext)
{
    if (pContext == nullptr) return missing("pContext");
    multi_media_contex_type* ctx = context_of(pContext);
    printf("End of file...\n");
    if (ctx->pOptions.playback.WaitExit) {
        printf("Press 'q' to quit\n");
        struct RMFPPlaybackCommand cmd;
        do {
            // When no command arrives, cmd may hold no valid value, so it is set to 0 before the
            // loop condition reads it. This relies on 0 not being the quit command.
            if (_get_command(ctx, 1, &cmd, 100000) != RM_OK) cmd.command = 0;
        } while (cmd.command != RMFP_Playback_command_Quit);
    }
    // With WaitExit the callback blocks until the user quits, so EOS is set only after that.
    ctx->EOS = 1;
    return RM_OK;
}
