// Network audio: the cost of one 48 kHz datagram of 256 sample frames from
// pre-processing through the drift decision to the decoder (on a clock moved
// one frame per datagram), and what the running player makes of a paced
// broadcast it receives over multicast: the silence it plays, the share of
// the sent audio that plays, and how far the output's length drifts from it.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/multi_media_app/brd_preproc.h"
#include "app/multi_media_app/tarvoaudio.h"
#include "bench/bench_wait.h"
#include "platform/media_sdk/audio_sim.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/sim/brd_sender/brd_sender.h"
#include "tests/support/net_ns.h"

namespace {

std::atomic<RMuint64> g_nowUs{0};

RMuint64 fake_clock()
{
    return g_nowUs.load();
}

std::string temp_board_root()
{
    char tmpl[] = "/tmp/cc-bench-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    std::string root = dir != nullptr ? dir : "/tmp";
    setenv("BOARD_ROOT", root.c_str(), 1);
    return root;
}

void remove_tree(const std::string& root)
{
    std::string cmd = "rm -rf '" + root + "'";
    if (system(cmd.c_str()) != 0) {
    }
}

std::vector<uint8_t> one_datagram()
{
    BrdAudioFormat f;
    f.rate = 48000;
    f.frameCode = 8;
    return brd_cut_pcm(f, brd_tone(48000, 1000, 256.0 / 48000))[0];
}

// The pre-processing alone: header checks and the PCM copy.
void BM_AudioPreProc(benchmark::State& state)
{
    std::vector<uint8_t> datagram = one_datagram();
    std::vector<uint8_t> receive(datagram.size());
    for (auto _ : state) {
        memcpy(receive.data(), datagram.data(), datagram.size());
        int rate = 0;
        int code = 0;
        int len = TarvoAudioPreProcCallBack(receive.data(), static_cast<int>(receive.size()), &rate, bufer, 0, &code);
        benchmark::DoNotOptimize(len);
    }
}
BENCHMARK(BM_AudioPreProc);

void BM_AudioDatagramPath(benchmark::State& state)
{
    std::string root = temp_board_root();
    media_sdk_sim::reset();
    media_sdk_sim::audio_reset();
    g_nowUs = 1000000;
    media_sdk_sim::set_clock(fake_clock);
    struct RUA* rua = nullptr;
    RUACreateInstance(&rua, 0);
    struct RMLibPlayHandle h;
    memset(&h, 0, sizeof h);
    TarvoAudioPlaybackContext ctx;
    memset(&ctx, 0, sizeof ctx);
    h.pRUA = rua;
    h.pMainContext = &ctx;
    RMSTCOpen(&ctx.pStc);
    RMSTCSetTime(ctx.pStc, 0, 90000);
    RMSTCPlay(ctx.pStc);
    RUAOpenPool(rua, 0, 16, 12, RUA_POOL_DIRECTION_SEND, &ctx.pDMA);
    ctx.AudioProfile.Codec = AudioDecoder_Codec_PCM;
    ctx.AudioProfile.PCM.BitsPerSample = 16;
    ctx.AudioProfile.PCM.SamplingFrequency = 48000;
    ctx.AudioProfile.BitstreamFIFOSize = 0x10000;
    ctx.AudioProfile.XferFIFOCount = 16;
    DCCOpenMultipleAudioSource(rua, ctx.pStc, &ctx.AudioProfile, &ctx.pMultipleAudioSource);
    DCCPlayMultipleAudioSource(ctx.pMultipleAudioSource);
    ctx.AudioInstances = 1;
    ctx.pPlaybackOptions = &h.playback_options;
    ctx.pAudioOptions = &h.audio_options;
    ctx.SendFirstPTS = 1;
    ctx.BufferingDone = 1;
    memset(&gAudioCtrlInfo, 0, sizeof gAudioCtrlInfo);

    std::vector<uint8_t> datagram = one_datagram();
    std::vector<uint8_t> receive(datagram.size());
    RMuint64 frames = 0;
    for (auto _ : state) {
        g_nowUs = 1000000 + frames * 256 * 1000000 / 48000;
        memcpy(receive.data(), datagram.data(), datagram.size());
        int rate = 0;
        int code = 0;
        int len = TarvoAudioPreProcCallBack(receive.data(), static_cast<int>(receive.size()), &rate, bufer, 0, &code);
        if (len < 0) {
            state.SkipWithError("datagram refused");
            break;
        }
        ctx.frameSize = static_cast<RMuint32>(code);
        if (tarvoaudio_process_pcm(&h, static_cast<RMuint32>(rate)) != RM_OK) {
            state.SkipWithError("send failed");
            break;
        }
        ++frames;
    }
    state.counters["sent_bytes"] =
        benchmark::Counter(static_cast<double>(media_sdk_sim::sent_bytes(EMHWLIB_MODULE(AudioDecoder, 0))));
    DCCCloseMultipleAudioSource(ctx.pMultipleAudioSource);
    RUAClosePool(ctx.pDMA);
    RMSTCClose(ctx.pStc);
    RUADestroyInstance(rua);
    media_sdk_sim::reset();
    remove_tree(root);
}
BENCHMARK(BM_AudioDatagramPath)->Unit(benchmark::kMicrosecond);

// Two seconds of 48 kHz audio in 256-frame datagrams through the real
// player. loss_pct: silence put in, of all frames played; played_pct: sent
// sample frames that played; drift_ms: the output's length minus the sent
// audio's, per run (silence lengthens it, frames never played or dropped
// by the drift control shorten it).
void BM_ReceiveLoopLoss(benchmark::State& state)
{
    if (!enter_own_net_ns() || system("ip link set lo multicast on && ip route replace 224.0.0.0/4 dev lo") != 0) {
        state.SkipWithError("needs a network namespace of its own (root)");
        return;
    }
    std::string root = temp_board_root();
    std::string conf = root + "/sim";
    mkdir(conf.c_str(), 0755);
    FILE* fp = fopen((conf + "/board.conf").c_str(), "w");
    if (fp != nullptr) {
        fputs("rtc_stopped = 1\n", fp);
        fclose(fp);
    }
    VosInit();
    media_sdk_sim::reset();
    CntSetBoardVersion(2);
    InitSigmaFirstInfo();
    InitTarvoMediaPlayCrtlInfo();
    BrdAudioFormat f;
    f.rate = 48000;
    f.frameCode = 8;
    std::vector<std::vector<uint8_t>> datagrams = brd_cut_pcm(f, brd_tone(48000, 1000, 2.0));
    const double sentPerRun = static_cast<double>(datagrams.size() * 256);
    // As on the board: the player task at high priority.
    struct sched_param p;
    p.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
    double silence = 0;
    double played = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        media_sdk_sim::audio_reset();
        OpenTarvoAudio("239.1.2.3", 5000);
        // The plug-in has joined the group once it asks to bufferize.
        const bool joined = bench_wait_until(state, "the player's plug-in to start (command 10055)", [] {
            return media_sdk_sim::trace_count("rmlibplay_process_command 10055") > 0;
        });
        if (joined) {
            BrdSender sender;
            sender.open("239.1.2.3", 5000);
            sender.send_paced(datagrams, 256ull * 1000000000ull / 48000);
            usleep(100000);  // the one to three frames queued ahead play
        }
        CloseTarvoAudio();
        media_sdk_sim::reset();
        if (!joined) break;
        for (const media_sdk_sim::AudioSegment& s : media_sdk_sim::audio_segments()) {
            silence += static_cast<double>(media_sdk_sim::audio_underrun_frames(s, 0));
            played += static_cast<double>(s.frames);
        }
        ++runs;
    }
    p.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &p);
    const double sent = sentPerRun * static_cast<double>(runs);
    state.counters["sent_frames"] = sent;
    state.counters["played_frames"] = played;
    state.counters["loss_pct"] = played > 0 ? 100.0 * silence / played : 100.0;
    state.counters["played_pct"] = sent > 0 ? 100.0 * (played - silence) / sent : 0.0;
    state.counters["drift_ms"] = runs > 0 ? (played - sent) * 1000.0 / 48000.0 / static_cast<double>(runs) : 0.0;
    RelTarvoMediaResource();
    remove_tree(root);
}
BENCHMARK(BM_ReceiveLoopLoss)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return bench_main(argc, argv);
}
