// Audio datagrams through the pre-processing and the plug-in's time line:
// each datagram (a length byte pair, then the bytes) is pre-processed and its
// PCM stamped, decided on and sent to the decoder, on a clock that a control
// byte per datagram moves (so frames arrive early, late or on time). A rate
// change reopens the decoder as the plug-in does.
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "app/multi_media_app/brd_preproc.h"
#include "app/multi_media_app/tarvoaudio.h"
#include "fuzz/fuzz_support.h"
#include "platform/media_sdk/audio_sim.h"
#include "platform/media_sdk/sdk_sim.h"

namespace {

std::atomic<RMuint64> gNowUs{0};
RUA* gRua = nullptr;

RMuint64 fake_clock()
{
    return gNowUs.load();
}

bool open_decoder(TarvoAudioPlaybackContext* ctx, RMuint32 rate)
{
    ctx->AudioProfile.PCM.SamplingFrequency = rate;
    if (DCCOpenMultipleAudioSource(gRua, ctx->pStc, &ctx->AudioProfile, &ctx->pMultipleAudioSource) != RM_OK) {
        return false;
    }
    DCCPlayMultipleAudioSource(ctx->pMultipleAudioSource);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    media_sdk_sim::set_clock(fake_clock);
    RUACreateInstance(&gRua, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    // The simulated SDK's call trace would otherwise grow with every input.
    media_sdk_sim::reset();
    media_sdk_sim::set_clock(fake_clock);
    gNowUs = 1000000;
    media_sdk_sim::audio_reset();
    struct RMLibPlayHandle h;
    memset(&h, 0, sizeof h);
    static TarvoAudioPlaybackContext ctx;
    memset(&ctx, 0, sizeof ctx);
    memset(&gAudioCtrlInfo, 0, sizeof gAudioCtrlInfo);
    h.pRUA = gRua;
    h.pMainContext = &ctx;
    ctx.pPlaybackOptions = &h.playback_options;
    ctx.pAudioOptions = &h.audio_options;
    ctx.AudioInstances = 1;
    ctx.SendFirstPTS = 1;
    ctx.BufferingDone = 1;
    ctx.AudioProfile.Codec = AudioDecoder_Codec_PCM;
    ctx.AudioProfile.PCM.BitsPerSample = 16;
    ctx.AudioProfile.BitstreamFIFOSize = 0x10000;
    ctx.AudioProfile.XferFIFOCount = 16;
    RMSTCOpen(&ctx.pStc);
    RMSTCSetTime(ctx.pStc, 0, 90000);
    RMSTCPlay(ctx.pStc);
    RUAOpenPool(gRua, 0, 16, 12, RUA_POOL_DIRECTION_SEND, &ctx.pDMA);
    bool ok = open_decoder(&ctx, 44100);

    static uint8_t datagram[4096];
    while (ok && in.left() > 0) {
        // Clock step in milliseconds: 0 to 31 (bit 7 set: the clock stays).
        uint8_t step = in.byte();
        if ((step & 0x80) == 0) gNowUs = gNowUs.load() + (step & 0x1F) * 1000u;
        size_t want = static_cast<size_t>(in.byte()) << 8 | in.byte();
        size_t got = 0;
        const uint8_t* bytes = in.take(want > sizeof datagram ? sizeof datagram : want, &got);
        memcpy(datagram, bytes, got);
        int rate = 0;
        int code = 0;
        int len = TarvoAudioPreProcCallBack(datagram, static_cast<int>(got), &rate, bufer, -1, &code);
        if (len < 0) continue;
        ctx.frameSize = static_cast<RMuint32>(code);
        if (static_cast<RMuint32>(rate) != ctx.AudioProfile.PCM.SamplingFrequency) {
            DCCCloseMultipleAudioSource(ctx.pMultipleAudioSource);
            ctx.pMultipleAudioSource = nullptr;
            memset(&gAudioCtrlInfo, 0, sizeof gAudioCtrlInfo);
            ctx.SendFirstPTS = 1;
            ctx.remainTime = 0;
            ok = open_decoder(&ctx, static_cast<RMuint32>(rate));
            continue;
        }
        if (tarvoaudio_process_pcm(&h, static_cast<RMuint32>(rate)) != RM_OK) break;
    }
    if (ctx.pMultipleAudioSource != nullptr) DCCCloseMultipleAudioSource(ctx.pMultipleAudioSource);
    RUAClosePool(ctx.pDMA);
    RMSTCClose(ctx.pStc);
    for (const media_sdk_sim::AudioSegment& s : media_sdk_sim::audio_segments()) unlink(s.path.c_str());
    return 0;
}
