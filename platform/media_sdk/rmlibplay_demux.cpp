// Demultiplexer outputs and decoder openers of the playback library.
#include "platform/media_sdk/rmlibplay_demux.h"

#include <string>

#include "platform/media_sdk/demux_sim.h"
#include "platform/media_sdk/rm_core.h"
#include "platform/media_sdk/rmfp_internal.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

// Writes the trace entry before asking for the fault, so a call that is refused still shows in the
// trace. Anything but RM_OK must stop the caller before it changes state.
RMstatus traced(const char* call, const std::string& arg = "")
{
    sdk::trace(call, arg);
    return sdk::fault(call);
}

}  // namespace

// Turns the tagged union of the caller's profile into the flat profile that DCCOpenDemuxOutput
// takes. profile_type decides which union member is read, so it must match the member the caller
// filled in.
RMstatus rmlibplay_demux_common_open_demux_output(struct RMLibPlayHandle* pHandle,
                                                  const struct RMLibPlayDemuxOutputProfile* pProfile,
                                                  struct DCCDemuxOutput** ppOutput)
{
    if (pHandle == nullptr || pProfile == nullptr || ppOutput == nullptr) return RM_FATALINVALIDPOINTER;
    DCCDemuxOutputProfile op = {};
    op.data_type = pProfile->data_type;
    switch (pProfile->profile_type) {
    case RMLibPlayDemuxOutputType_decoder:
        op.kind = DCCDemuxOutput_decoder;
        op.consumer_module_id = pProfile->profile.decoder.consumer_module_id;
        op.pts_enabled = pProfile->profile.decoder.pts_enabled;
        op.audio_ts_priority = pProfile->profile.decoder.audio_ts_priority;
        break;
    // Both data types end up as the same kind of output. Just the callback and its context are
    // carried over; the FIFO, buffer and threshold values of the two structs are not read here.
    case RMLibPlayDemuxOutputType_DMA:
        op.kind = DCCDemuxOutput_data;
        op.pCallback = pProfile->profile.dma.pCallback;
        op.pContext = pProfile->profile.dma.pContext;
        break;
    case RMLibPlayDemuxOutputType_noDMA:
        op.kind = DCCDemuxOutput_data;
        op.pCallback = pProfile->profile.nodma.pCallback;
        op.pContext = pProfile->profile.nodma.pContext;
        break;
    default:
        // An unknown type returns before anything is opened, and *ppOutput keeps the value the
        // caller gave it.
        return RM_INVALID_PARAMETER;
    }
    return DCCOpenDemuxOutput(pProfile->demux_source, &op, ppOutput);
}

RMstatus rmlibplay_demux_common_close_demux_output(struct RMLibPlayHandle* pHandle, struct DCCDemuxOutput* pOutput)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    // The fault is asked for ahead of the real close, so after a refused close the output is still
    // open and the caller still has to close it.
    RMstatus st = sdk::fault("rmlibplay_demux_common_close_demux_output");
    if (st != RM_OK) return st;
    return DCCCloseDemuxOutput(pOutput);
}

// The decoder source the framework's profile hands out, kept in the handle.
static void take_source(RMstatus (*get)(void*, RMLibPlaySource**), struct RMLibPlayHandle* h, RMLibPlaySource** slot)
{
    // Fills the slot only while it is empty, so opening again keeps the source from the first
    // open. With no getter in the profile the slot stays null and the open still succeeds.
    if (h != nullptr && get != nullptr && *slot == nullptr) get(h->callback_context, slot);
}

RMstatus rmlibplay_demux_common_open_video_decoder(struct RMLibPlayHandle* h, const struct RMLibPlayVideoProfile* p)
{
    RMstatus st = traced("rmlibplay_demux_common_open_video_decoder", p != nullptr ? std::to_string(p->Codec) : "");
    // Runs after the status check: a refused open does not ask the framework for a source.
    if (st == RM_OK && h != nullptr) take_source(h->profile.rmlibplay_get_video_decoder, h, &h->pVideoSource);
    return st;
}
RMstatus rmlibplay_demux_common_close_video_decoder(struct RMLibPlayHandle*)
{
    // The handle is left alone: pVideoSource stays set, and the next open reuses it.
    return traced("rmlibplay_demux_common_close_video_decoder");
}
RMstatus rmlibplay_demux_common_open_audio_decoder(struct RMLibPlayHandle* h, const struct RMLibPlayAudioProfile* p)
{
    RMstatus st = traced("rmlibplay_demux_common_open_audio_decoder", p != nullptr ? std::to_string(p->Codec) : "");
    if (st == RM_OK && h != nullptr) {
        // Unlike the video source, this one comes from the SDK and not from a framework callback.
        // It is requested only while the handle has none.
        if (h->pMultipleAudioSource == nullptr) sdk::demux_audio_source(&h->pMultipleAudioSource);
        sdk::keep_demux_audio_profile(p);
    }
    return st;
}
RMstatus rmlibplay_demux_common_close_audio_decoder(struct RMLibPlayHandle*)
{
    RMstatus st = traced("rmlibplay_demux_common_close_audio_decoder");
    // Null replaces the profile handed over at open. A refused close skips this, so the profile
    // stays in force along with the decoder.
    if (st == RM_OK) sdk::keep_demux_audio_profile(nullptr);
    return st;
}
RMstatus rmlibplay_demux_common_open_spu_decoder(struct RMLibPlayHandle*, const struct RMLibPlaySPUProfile* p)
{
    // A null profile is not refused; it is traced with an empty argument.
    return traced("rmlibplay_demux_common_open_spu_decoder", p != nullptr ? std::to_string(p->Codec) : "");
}
RMstatus rmlibplay_demux_common_close_spu_decoder(struct RMLibPlayHandle*, RMuint32 codec)
{
    return traced("rmlibplay_demux_common_close_spu_decoder", std::to_string(codec));
}
RMstatus rmlibplay_demux_common_open_close_caption(struct RMLibPlayHandle*)
{
    return traced("rmlibplay_demux_common_open_close_caption");
}
RMstatus rmlibplay_demux_common_close_close_caption(struct RMLibPlayHandle*)
{
    return traced("rmlibplay_demux_common_close_close_caption");
}

RMstatus DCCUninitInitVideoDecoderSource(void*)
{
    return traced("DCCUninitInitVideoDecoderSource");
}
RMstatus DCCUninitInitMultipleAudioDecoderSource(void*)
{
    return traced("DCCUninitInitMultipleAudioDecoderSource");
}
RMstatus DCCResetSPUDecoderSource(void*)
{
    return traced("DCCResetSPUDecoderSource");
}

RMstatus rmlibplay_dump_data_into_file(struct RMLibPlayHandle* pHandle, RMuint32 stream, RMuint8* pData, RMuint32 size)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced("rmlibplay_dump_data_into_file", std::to_string(stream));
    if (st != RM_OK) return st;
    RMfile file = nullptr;
    // Stream codes are compared as whole values, not tested as bits: 6 (video and audio together)
    // matches none of the three and ends in RM_ERROR.
    if (stream == 2) file = pHandle->playback_options.save_video_file_handle;
    if (stream == 4) file = pHandle->playback_options.save_audio_file_handle;
    if (stream == 16) file = pHandle->playback_options.save_spu_file_handle;
    // Reached for an unknown stream code as well as for a known one whose save file was not set,
    // so the caller cannot tell the two apart by status.
    if (file == nullptr) return RM_ERROR;
    // The byte count stays local; callers see just the write status.
    RMuint32 written = 0;
    return RMWriteFile(file, pData, size, &written);
}

RMstatus rmlibplay_dvbsubs_send_data(struct RMLibPlayHandle* pHandle, RMuint8*, RMuint32 size)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    // The trace holds the size alone, and the data bytes are not read.
    return traced("rmlibplay_dvbsubs_send_data", std::to_string(size));
}
