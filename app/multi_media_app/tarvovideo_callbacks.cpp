// Data callbacks of the video plug-in: teletext and subtitle forwarders and
// the recording callbacks.
#include "app/multi_media_app/tarvovideo.h"

namespace {

RMLibPlayHandle* handle_of(void* ctx)
{
    return static_cast<RMLibPlayHandle*>(ctx);
}

// Shared by the dumps that go through the play handle. The status of the dump is returned
// unchanged and a failure is logged here with the caller's notice, so the callers need no error
// handling of their own.
RMstatus save(void* ctx, RMuint32 stream, RMuint8* p, RMuint32 n, const char* notice)
{
    RMLibPlayHandle* h = handle_of(ctx);
    RMstatus st = rmlibplay_dump_data_into_file(h, stream, p, n);
    if (st != RM_OK) RMNOTIFY(nullptr, st, "%s", notice);
    return st;
}

// Writes to a file that the options may have left unopened. A null file means that nothing is to
// be recorded and counts as success, so a callback can stay connected while its recording is off.
RMstatus write_to(RMfile file, RMuint8* p, RMuint32 n, const char* notice)
{
    if (file == nullptr) return RM_OK;
    RMuint32 written = 0;
    RMstatus st = RMWriteFile(file, p, n, &written);
    if (st != RM_OK) RMNOTIFY(nullptr, st, "%s", notice);
    return st;
}

}  // namespace

// With teletext disabled or no decode hook, the data is swallowed and RM_OK returned, so the
// caller sees no error. The hook gets only the pointer p1, without a length.
RMstatus TTXCallback(RMuint8* p1, RMuint32 /*n1*/, RMuint8* /*p2*/, RMuint32 /*n2*/, void* ctx)
{
    RMLibPlayHandle* h = handle_of(ctx);
    if (h->demux_options.TeletextMode == RMFPTeletextMode_Disabled) return RM_OK;
    if (h->profile.rmlibplay_teletext_decode == nullptr) return RM_OK;
    RMstatus st = h->profile.rmlibplay_teletext_decode(h->callback_context, h->pTTXSource, p1);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "rmlibplay_teletext_decode\n");
        // A failed decode flushes the teletext source through its own optional hook. The flush
        // does not touch st, so the caller still sees the decode error.
        if (h->profile.rmlibplay_teletext_flush != nullptr) {
            h->profile.rmlibplay_teletext_flush(h->callback_context, h->pTTXSource);
        }
    }
    return st;
}

// Sending and saving are independent options, and both can act on one call. A DVB failure is only
// logged and the data is still saved, while a Blu-ray failure returns at once, before the save.
RMstatus SendOrSaveSPUCallback(RMuint8* p1, RMuint32 n1, RMuint8* p2, RMuint32 n2, void* ctx)
{
    RMLibPlayHandle* h = handle_of(ctx);
    tarvovideo_context* t = tarvo_context(h);
    RMstatus st = RM_OK;
    if (h->playback_options.enable_spu && h->playback_options.send_spu) {
        if (t->current_playing_subs_type == RMLibPlaySPUCodec_DVB) {
            st = rmlibplay_dvbsubs_send_data(h, p1, n1);
            if (st != RM_OK) RMNOTIFY(nullptr, st, "Error sending data for parsing\n");
        } else if (t->current_playing_subs_type == RMLibPlaySPUCodec_Bluray &&
                   h->profile.rmlibplay_send_bdspu_decoder != nullptr) {
            st = h->profile.rmlibplay_send_bdspu_decoder(h->callback_context, p1);
            if (st != RM_OK) return st;
            // The Blu-ray data can come in two pieces. They go to the decoder in order, p1 first,
            // and an empty second piece is skipped.
            if (n2 != 0) {
                st = h->profile.rmlibplay_send_bdspu_decoder(h->callback_context, p2);
                if (st != RM_OK) return st;
            }
        }
    }
    // When a save takes place, its status replaces the one from sending.
    if (h->playback_options.save_spu_file_handle != nullptr) st = save(ctx, 16, p1, n1, "SaveSPUCallback\n");
    return st;
}

RMstatus SaveVideoCallback(RMuint8* p1, RMuint32 n1, RMuint8* /*p2*/, RMuint32 /*n2*/, void* ctx)
{
    return save(ctx, 2, p1, n1, "SaveVideoCallback\n");
}

RMstatus SaveAudioCallback(RMuint8* p1, RMuint32 n1, RMuint8* /*p2*/, RMuint32 /*n2*/, void* ctx)
{
    return save(ctx, 4, p1, n1, "SaveAudioCallback\n");
}

RMstatus SaveTSCallback(RMuint8* p1, RMuint32 n1, RMuint8* /*p2*/, RMuint32 /*n2*/, void* ctx)
{
    RMLibPlayHandle* h = handle_of(ctx);
    demux_context* d = tarvo_demux_context(h);
    if (!d->create_tsdump) return RM_OK;
    RMstatus st = write_to(h->demux_options.tsdump_file_handle, p1, n1, "RMWriteFile in SaveTSCallback\n");
    RMlibplay_pid_output_handle* rec =
        find_output_handle_from_pid_type(h, RMFP_pid_type_ts, RMlibplay_output_type_data);
    if (rec == nullptr) {
        RMNOTIFY(nullptr, RM_ERROR, "TS recording output not found\n");
    } else {
        // Drop the in-band commands the recording output collected.
        DCCDemuxOutputInfo info = {};
        // If the query fails, info holds no module to ask, so the loop below is skipped through
        // its test of st. Otherwise each pass reads one command and overwrites the last, until the
        // property read returns something other than RM_OK.
        st = DCCGetInfoDemuxOutput(rec->handle[0], &info);
        InbandCommandX_type command;
        while (st == RM_OK && RUAGetProperty(h->pRUA, info.ModuleID, RMGenericPropertyID_InbandCommandX, &command,
                                             sizeof command) == RM_OK) {
        }
    }
    // The index creator gets the same bytes that went to the dump, and needs both the handle and
    // the option.
    if (d->tsdump_index_creator_handle != nullptr && d->create_tsdump_index) {
        RMMpegSystemIndexCreator_send_data(static_cast<RMMpegSystemIndexCreator*>(d->tsdump_index_creator_handle), p1,
                                           n1);
    }
    return st;
}

RMstatus SaveInputRecordCallback(RMuint8* p1, RMuint32 n1, RMuint8* /*p2*/, RMuint32 /*n2*/, void* ctx)
{
    return write_to(handle_of(ctx)->demux_options.save_input_file_handle, p1, n1,
                    "RMWriteFile in SaveInputRecordCallback\n");
}

RMstatus CustomPIDCallback(RMuint8* p1, RMuint32 n1, RMuint8* /*p2*/, RMuint32 /*n2*/, void* ctx)
{
    return write_to(handle_of(ctx)->demux_options.save_custom_pid_file_handle, p1, n1,
                    "RMWriteFile in CustomPIDCallback\n");
}
