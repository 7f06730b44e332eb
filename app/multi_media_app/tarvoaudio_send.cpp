// Sending PCM frames to the multiple-audio decoder: DMA buffers, the time
// stamp of each frame, the drift operations and the sample-rate change.
#include <cstring>

#include "app/multi_media_app/brd_preproc.h"
#include "app/multi_media_app/tarvoaudio.h"

// Shared by the audio and video plug-ins (one plays at a time).
RMuint32 gRmPendNum = 0;

namespace {

const RMuint32 kTicks = 90000;

// Counts failures in a row, because tarvoaudio_get_buffer sets the count back to 0 when it obtains
// a buffer. Going past TARVO_AUDIO_MAX_PEND requests cleanup through the flag; the current call
// still runs to its end.
void count_pending(TarvoAudioPlaybackContext* ctx)
{
    if (++gRmPendNum > TARVO_AUDIO_MAX_PEND) ctx->process_action_goto = RMProcess_key_goto_cleanup;
}

// Copies bytes into a buffer taken unless one is held. RM_OK and true when
// the buffer holds them; RM_OK and false when no buffer was free.
RMstatus fill_buffer(struct RMLibPlayHandle* h, const void* data, RMuint32 bytes, bool* filled)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    *filled = false;
    // A buffer still held after a failed send is used again, and the frame in it is overwritten.
    if (ctx->pAudioBuf == nullptr) {
        RMstatus st = tarvoaudio_get_buffer(h, &ctx->pAudioBuf);
        if (st != RM_OK) return st;
        // RM_OK with a null buffer is how tarvoaudio_get_buffer reports that the pool had none
        // free.
        if (ctx->pAudioBuf == nullptr) return RM_OK;
    }
    // The caller must keep bytes within the size of one DMA buffer.
    RMMemcpy(ctx->pAudioBuf, data, bytes);
    h->statistics.data_read += bytes;
    ctx->size_to_send = bytes;
    *filled = true;
    return RM_OK;
}

RMstatus send_normal(struct RMLibPlayHandle* h, RMuint32 bytes)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    // Samples left from compaction belong to an earlier moment and would be spliced into later
    // sound if they were kept.
    gAudioCtrlInfo.cmpr_len = 0;
    bool filled = false;
    RMstatus st = fill_buffer(h, bufer, bytes, &filled);
    // A frame that finds no buffer is dropped without an error. tarvoaudio_decide has already
    // moved localTime on, so the following frame keeps its proper time.
    if (st != RM_OK || !filled) return RM_OK;
    return tarvoaudio_send_audio(h, ctx->localTime);
}

// Fills a gap by playing the frame twice. With F = 1920, T = 100000 and localTime 101000,
// tarvoaudio_decide moves localTime to 102920 for the first copy, and the second goes out at
// 104840.
RMstatus send_twice(struct RMLibPlayHandle* h, RMuint32 bytes, RMuint64 F)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    gAudioCtrlInfo.cmpr_len = 0;
    bool filled = false;
    RMstatus st = fill_buffer(h, bufer, bytes, &filled);
    if (st != RM_OK) return RM_OK;
    if (filled) {
        // The first copy's result is not examined.
        tarvoaudio_send_audio(h, ctx->localTime);
        // A failed send keeps its buffer, so it is given back here and the second copy can take a
        // fresh one.
        if (ctx->pAudioBuf != nullptr && RUAReleaseBuffer(ctx->pDMA, ctx->pAudioBuf) == RM_OK) ctx->pAudioBuf = nullptr;
    }
    st = fill_buffer(h, bufer, bytes, &filled);
    if (st != RM_OK || !filled) return RM_OK;
    // Moved on only once the second copy is in a buffer, so a missing copy adds no time.
    ctx->localTime += F;
    return tarvoaudio_send_audio(h, ctx->localTime);
}

// Shortens the queue by sending fewer frames than arrive. A first frame of 1024 leaves 960 samples
// stored and sends nothing; the next one supplies the missing 64 from its first 69 samples, one
// block is sent, and 896 remain. Sixteen frames in thus give fifteen out.
RMstatus send_compacted(struct RMLibPlayHandle* h, RMuint32 frames, RMuint64 F)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    RMuint32 in[TARVO_AUDIO_MAX_FRAMES];
    memcpy(in, bufer, frames * sizeof in[0]);
    RMuint32 pos = 0;
    // pos carries the read position from one round to the next, so input after a completed block
    // starts the next block.
    while (tarvoaudio_compact(&gAudioCtrlInfo, in, frames, &pos)) {
        // Only the length is reset. The samples stay in cmpr_pcm until the next compaction round
        // writes over them, so the copy below is still correct.
        gAudioCtrlInfo.cmpr_len = 0;
        bool filled = false;
        RMstatus st = fill_buffer(h, gAudioCtrlInfo.cmpr_pcm, frames * 4, &filled);
        if (st != RM_OK) return RM_OK;  // the rest of the frame is dropped
        if (!filled) continue;          // the compacted frame is discarded
        // tarvoaudio_decide leaves localTime alone for FC_DROP, so the time advances here, once
        // for each block that got a buffer.
        ctx->localTime += F;
        st = tarvoaudio_send_audio(h, ctx->localTime);
        if (st != RM_OK) return st;
    }
    return RM_OK;
}

}  // namespace

// An empty pool gives RM_OK with a null buffer, so callers must test the pointer as well as the
// status.
RMstatus tarvoaudio_get_buffer(struct RMLibPlayHandle* h, RMuint8** ppBuf)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    *ppBuf = nullptr;
    RMuint8* buf = nullptr;
    RMstatus st = RUAGetBuffer(ctx->pDMA, &buf, 0);
    if (st == RM_OK) {
        *ppBuf = buf;
        gRmPendNum = 0;
        return RM_OK;
    }
    if (st == RM_PENDING) {
        printf("RUAGetBuffer:RM_PENDING\r\n");
        count_pending(ctx);
        // With no free buffer no more data can be queued, so this also ends a running buffering
        // phase. An error or a quit request from there is passed up.
        st = tarvoaudio_leave_buffering_state(h);
        if (st != RM_OK) {
            RMNOTIFY(nullptr, st, "Cannot leave buffering state\n");
            return st;
        }
        rmlibplay_sleep_disk_if_running(h);
        return RM_OK;
    }
    count_pending(ctx);
    RMNOTIFY(nullptr, st, "Cannot get buffer\n");
    return st;
}

// Sends the held buffer with pts as its time stamp. Success, RM_SKIP_DATA and a handled RM_PENDING
// all end with the buffer released; on other errors it stays held, and the next fill_buffer reuses
// it.
RMstatus tarvoaudio_send_audio(struct RMLibPlayHandle* h, RMuint64 pts)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    struct RMAudioSendInfo info;
    memset(&info, 0, sizeof info);
    info.ValidFields = 1;
    info.TimeStamp = pts;
    RMuint32 last = 0;
    RMstatus st = DCCMultipleAudioSendData(ctx->pMultipleAudioSource, ctx->pDMA, ctx->pAudioBuf, ctx->size_to_send,
                                           &info, sizeof info, &last);
    if (st == RM_PENDING) {
        printf("send_audio:RM_PENDING\r\n");
        // Re-arm the FIFO events of every instance; the frame is lost.
        struct RUAEvent events[4];
        // The event array has four places, so further instances are not re-armed.
        RMuint32 count = ctx->AudioInstances < 4 ? ctx->AudioInstances : 4;
        for (RMuint32 i = 0; i < count; ++i) {
            RMuint32 module = 0;
            RMuint32 engine = 0;
            RMstatus s =
                DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(ctx->pMultipleAudioSource, i, &module, &engine);
            if (s != RM_OK) {
                RMNOTIFY(nullptr, s, "Cannot get audio instance\n");
                return s;
            }
            events[i].ModuleID = module;
            events[i].Mask = RUAEVENT_XFER_FIFO_READY;
            // The old signal is reset before the event joins the wait list, so that a stale one
            // does not end the wait at once.
            s = RUAResetEvent(h->pRUA, &events[i]);
            if (s != RM_OK) {
                RMNOTIFY(nullptr, s, "Cannot reset event\n");
                return s;
            }
        }
        RMstatus s = rmlibplay_insert_internal_events(h, events, count);
        if (s != RM_OK) {
            RMNOTIFY(nullptr, s, "Cannot insert events\n");
            return s;
        }
        s = tarvoaudio_leave_buffering_state(h);
        if (s != RM_OK) {
            RMNOTIFY(nullptr, s, "Cannot leave buffering state\n");
            return s;
        }
        // The full FIFO has been dealt with, so the code falls into the normal release below.
        st = RM_OK;
    }
    if (st == RM_OK || st == RM_SKIP_DATA) {
        if (ctx->pAudioBuf != nullptr) RUAReleaseBuffer(ctx->pDMA, ctx->pAudioBuf);
        ctx->pAudioBuf = nullptr;
        ctx->size_to_send = 0;
        return RM_OK;
    }
    RMNOTIFY(nullptr, st, "RUASendData failed: send_buffer = 0x%lx send_length=%lu\n",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ctx->pAudioBuf)),
             static_cast<unsigned long>(ctx->size_to_send));
    return st;
}

// Reads the clock in two steps, since the time request takes the resolution as its input. On
// failure pTime is left untouched, and tarvoaudio_process_pcm then skips the frame.
bool tarvoaudio_read_stc(struct RMLibPlayHandle* h, RMuint64* pTime)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    RMuint32 module = 0;
    RMstatus st = DCCSTCGetModuleId(ctx->pStc, &module);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "DCCSTCGetModuleId failed\n");
        return false;
    }
    RMuint32 resolution = 0;
    st = RUAGetProperty(h->pRUA, module, RMSTCPropertyID_StcTimeResolution, &resolution, sizeof resolution);
    if (st != RM_OK) {
        printf("DCCSTCGetModuleId failed\n");
        return false;
    }
    RMuint64 time = 0;
    st = RUAExchangeProperty(h->pRUA, module, RMSTCPropertyID_TimeInfo, &resolution, sizeof resolution, &time,
                             sizeof time);
    if (st != RM_OK) {
        printf("Can not get STC, %s\n", RMstatusToString(st));
        return false;
    }
    *pTime = time;
    return true;
}

// Handles one frame already in bufer: works out its duration, compares the time line with the
// clock, then sends it once, twice or compacted. A frame counts 4 bytes per sample position, so
// size code 10 means 1024 positions and 4096 bytes.
RMstatus tarvoaudio_process_pcm(struct RMLibPlayHandle* h, RMuint32 rate)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    // Codes 8, 9 and 10 stand for 256, 512 and 1024; others are ignored without an error.
    if (ctx->frameSize < 8 || ctx->frameSize > 10) return RM_OK;
    RMuint32 frames = 1u << ctx->frameSize;
    // The remainder stops rounding from building up as drift: 1024 at 44100 Hz gives 2089 ticks
    // and carries 35100, so the next frame gets 2090.
    RMuint64 F = tarvoaudio_frame_duration(ctx->frameSize, rate, &ctx->remainTime);
    RMuint64 T = 0;
    if (!tarvoaudio_read_stc(h, &T)) return RM_OK;
    // The previous decision matters: dropping starts when the line is more than 6 frames ahead and
    // goes on until it is 3 or fewer ahead, which avoids switching back and forth.
    FC_OPER fc = tarvoaudio_decide(T, F, &ctx->localTime, &ctx->SendFirstPTS, gAudioCtrlInfo.fc);
    gAudioCtrlInfo.fc = fc;
    switch (fc) {
    case FC_INSERT:
        return send_twice(h, frames * 4, F);
    case FC_DROP:
        return send_compacted(h, frames, F);
    case FC_NORMAL:
    default:
        return send_normal(h, frames * 4);
    }
}

// Both settings use 90000 ticks per second, the unit of the frame durations. If the first one
// fails, the second is not tried.
RMstatus tarvoaudio_set_time_resolutions(struct RMLibPlayHandle* h)
{
    RMstatus st = rmlibplay_stc_set_time_resolution(h, 2, kTicks);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "Cannot get stc resolution\n");
        return st;
    }
    st = rmlibplay_stc_set_time_resolution(h, 0, kTicks);
    if (st != RM_OK) {
        printf("rmlibplay_stc_set_time_resolution for DCC_Stc error!!!!!!!!!!!!!!!\n");
        RMNOTIFY(nullptr, st, "Cannot get stc resolution\n");
    }
    return st;
}

RMstatus tarvoaudio_start_time_line(struct RMLibPlayHandle* h)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    // The product is formed in 64 bits and divided last: 500 ms gives 45000 ticks, while 50000 ms
    // gives 4500000000 before the division, more than 32 bits hold.
    RMint64 offset = static_cast<RMint64>(kTicks) * ctx->pPlaybackOptions->stc_offset_ms / 1000;
    RMstatus st = rmlibplay_stc_set_time(h, offset, kTicks);
    if (st != RM_OK) {
        RMNOTIFY(nullptr, st, "Cannot set stc time\n");
        return st;
    }
    st = rmlibplay_init_playback_timer(h, ctx->SeekSupported);
    if (st != RM_OK) RMNOTIFY(nullptr, st, "Cannot initialise playback timer\n");
    return st;
}

// Replaces the decoder with one for the new rate. Events and playback stop before the old decoder
// is released, and the clock is set before anything starts again. If no decoder opens, the
// function returns with a null source and playback stopped.
void tarvoaudio_adj_sample_rate(struct RMLibPlayHandle* h, RMuint32 rate)
{
    TarvoAudioPlaybackContext* ctx = tarvoaudio_context(h);
    rmlibplay_clear_all_internal_events(h);
    rmlibplay_stop_all(h);
    // Clears the last drift decision and the stored samples, which were cut at the old rate.
    memset(&gAudioCtrlInfo, 0, sizeof gAudioCtrlInfo);
    if (ctx->pAudioBuf != nullptr && RUAReleaseBuffer(ctx->pDMA, ctx->pAudioBuf) == RM_OK) ctx->pAudioBuf = nullptr;
    RMstatus st = h->profile.rmlibplay_release_audio_decoder(h->callback_context, ctx->pMultipleAudioSource);
    if (st != RM_OK) RMNOTIFY(nullptr, st, "Cannot close audio decoder\n");
    ctx->pMultipleAudioSource = nullptr;

    // Makes the next tarvoaudio_decide call start a new time line two frames ahead of the clock
    // instead of continuing the old one.
    ctx->SendFirstPTS = 1;
    // The remainder is counted in units of the old rate and means nothing at the new one.
    ctx->remainTime = 0;
    ctx->AudioProfile.PCM.SamplingFrequency = rate;
    ctx->AudioProfile.SampleRate = rate;
    ctx->pAudioOptions->PCMSamplingFrequency = rate;

    st = h->profile.rmlibplay_get_audio_decoder(h->callback_context, &ctx->pMultipleAudioSource, &ctx->AudioProfile);
    if (st != RM_OK) {
        ctx->pMultipleAudioSource = nullptr;
        printf("Cannot open multiple audio decoder\r\n");
        return;
    }
    RMuint32 module = 0;
    RMuint32 engine = 0;
    st = DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(ctx->pMultipleAudioSource, 0, &module, &engine);
    if (st != RM_OK) {
        printf("Cannot get audio instances\n");
    } else {
        RMuint32 hz = rate;
        if (RUASetProperty(h->pRUA, engine, RMAudioEnginePropertyID_SampleFrequency, &hz, sizeof hz, 0) != RM_OK) {
            printf("set RMAudioEnginePropertyID_SampleFrequency fail!!!!\n");
        }
    }
    rmlibplay_insert_common_audio_events(h);
    if (tarvoaudio_set_time_resolutions(h) != RM_OK) return;

    printf("sf.SampleFrequency:%lu\n", static_cast<unsigned long>(rate));
    struct RMAudioSampleFrequencyFromSource sf = {3, rate, 148500000, 1, 27000000};
    // st still holds the result of the instance lookup; without that success engine is not a valid
    // target.
    if (st == RM_OK && RUASetProperty(h->pRUA, engine, RMAudioEnginePropertyID_SampleFrequencyFromSource, &sf,
                                      sizeof sf, 0) != RM_OK) {
        printf("Can't set RMAudioEnginePropertyID_SampleFrequencyFromSource 2222222\r\n");
    }
    if (tarvoaudio_start_time_line(h) != RM_OK) return;
    rmlibplay_check_for_events(h, 10000, nullptr);
    // Datagrams queued during the change are thrown away.
    if (ctx->multicast_open) FlushSocket(ctx->multicast_socket);
    // The decoder starts before the clock here, which is why these are two calls and not one with
    // both bits.
    tarvoaudio_play(h, RMLibPlay_device_audio);
    tarvoaudio_play(h, RMLibPlay_device_stc);
}
