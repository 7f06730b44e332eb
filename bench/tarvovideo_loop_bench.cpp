// The video plug-in's main loop fed over loopback multicast by the broadcast
// sender at 20, 40 and 80 Mbit/s (1484-byte payloads), ten runs of ten
// seconds each (the test stream sent over and over). Reports, over the runs,
// how many lost data, the largest and mean payload loss, the rate the
// sender kept (below the goal on a loaded machine), and the loop thread's
// CPU time as a share of one core and per datagram. Needs root (a network
// namespace of its own; the loop and the sender then run real-time) and
// ffmpeg; not run by ctest. On a loaded machine:
//   taskset -c 2-7 stress-ng --cpu 16 & taskset -c 2-7 build/bench/tarvovideo_loop_bench
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/multi_media_app/tarvovideo_loop.h"
#include "app/multi_media_app/tarvovideo_play.h"
#include "platform/media_sdk/rmlibplay_run.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/sim/ts_sender/ts_sender.h"
#include "tests/support/net_ns.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/ts_stream.h"

namespace {

std::atomic<bool> gQuit{false};

RMstatus quit_command(void*, RMFPPlaybackCommand* c, RMuint32)
{
    if (!gQuit.exchange(false)) return RM_PENDING;
    *c = {};
    c->command = RMFP_Playback_command_Quit;
    return RM_OK;
}

double thread_cpu_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Run {
    RUA* rua = nullptr;
    RUABufferPool* pool = nullptr;
    RMLibPlayHandle h = {};
    RMLibPlayBasicActionCallbacks actions = {};
    demux_context* dc = nullptr;
    tarvovideo_context* tc = nullptr;

    bool open()
    {
        if (RUACreateInstance(&rua, 0) != RM_OK) return false;
        h.pRUA = rua;
        h.profile.get_command = quit_command;
        h.playback_options.dmapool_count = 32;
        h.playback_options.dmapool_log2size = 15;
        h.playback_options.send_video = 1;
        h.demux_options.system_type = RM_SYSTEM_MPEG2_TRANSPORT;
        h.demux_options.multicast_count = 1;
        snprintf(h.demux_options.multicast_address[0], RMFP_MULTICAST_ADDR_SIZE, "239.10.0.2");
        h.demux_options.multicast_port[0] = 5006;
        h.pBasicActions = &actions;
        rmlibplay_process_command_fill_common(&h);
        actions.quit = basic_action_quit;
        dc = static_cast<demux_context*>(calloc(1, sizeof(demux_context)));
        tc = static_cast<tarvovideo_context*>(calloc(1, sizeof(tarvovideo_context)));
        dc->specific_context = tc;
        h.pMainContext = dc;
        tc->multicast_socket = RM_INVALID_SOCKET;
        tc->multicast_bytes_left = 1 << 15;
        tc->ProcessActionGoto = RMProcess_key_goto_none;
        media_sdk_sim::fill_lib_sources(&h);
        if (rmlibplay_demux_common_open_demux_task(&h) != RM_OK) return false;
        RMuint32 module = DCCGetDemuxTaskModuleId(static_cast<DCCDemuxTask*>(h.pDemuxSource->source));
        dc->demux_module_ID = module;
        dc->video_module_ID = EMHWLIB_MODULE(VideoDecoder, 0);
        if (RUAOpenPool(rua, module, 32, 15, RUA_POOL_DIRECTION_SEND, &pool) != RM_OK) return false;
        h.pDMA = pool;
        RMlibplay_pid_profile video = {};
        video.type = RMFP_pid_type_video;
        video.pid = 256;
        video.profile.video.Codec = 1;
        if (create_pid(&h, &video, false) != RM_OK) return false;
        set_active_decoder_pid(&h, RMFP_pid_type_video, 256);
        if (manage_pids_outputs(&h, 0x4, nullptr, 0) != RM_OK) return false;
        enable_disable_pid(&h, RMFP_pid_type_video, true);
        return open_multicast(&h) == RM_OK;
    }
    RMuint64 demuxed() { return media_sdk_sim::sent_bytes(dc->demux_module_ID); }
    ~Run()
    {
        close_multicast(&h);
        if (dc != nullptr && dc->buf != nullptr) RUAReleaseBuffer(pool, dc->buf);
        rmlibplay_demux_common_close_demux_task(&h);
        if (pool != nullptr) RUAClosePool(pool);
        free(tc);
        free(dc);
        if (rua != nullptr) RUADestroyInstance(rua);
    }
};

constexpr double kRunSeconds = 10;

void BM_LoopAtRate(benchmark::State& state)
{
    static const bool netns =
        enter_own_net_ns() && system("ip link set lo multicast on && ip route replace 224.0.0.0/4 dev lo") == 0;
    static TempBoardRoot root;
    static const bool stream = system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=352x288:rate=25 -t 10 "
                                       "-c:v mpeg2video -b:v 4M -f mpegts '" +
                                       root.path() + "/test.ts'")
                                          .c_str()) == 0;
    if (!netns || !stream) {
        state.SkipWithError("needs root and ffmpeg");
        return;
    }
    std::string tsText = ts_test::read_file(root.path() + "/test.ts");
    std::vector<uint8_t> ts(tsText.begin(), tsText.end());
    const uint64_t bitRate = static_cast<uint64_t>(state.range(0)) * 1000000;
    const auto passes = static_cast<int>(std::max(1.0, bitRate / 8.0 * kRunSeconds / static_cast<double>(ts.size())));
    int runs = 0, lossyRuns = 0;
    double lossMax = 0, lossSum = 0, cpuShareSum = 0, cpuShareMax = 0, cpuPerDatagramSum = 0, sentRateSum = 0;
    for (auto _ : state) {
        media_sdk_sim::reset();
        Run run;
        if (!run.open()) {
            state.SkipWithError("set-up failed");
            return;
        }
        tarvovideo_loop_start();
        double cpu = 0;
        std::thread loop([&] {
            double start = thread_cpu_seconds();
            tarvovideo_run_loop(&run.h);
            cpu = thread_cpu_seconds() - start;
        });
        ts_sender::Options o;
        o.group = "239.10.0.2";
        o.port = 5006;
        o.payload = 1484;
        o.bitRate = bitRate;
        ts_sender::Sender sender(o);
        uint64_t sentBytes = 0;
        // The sender runs real-time where permitted, so that it keeps the
        // rate on a loaded machine and only the loop meets the load.
        RMThreadSchedule saved = {};
        RMEnterRealtimeSchedule(10, &saved);
        auto t0 = std::chrono::steady_clock::now();
        if (sender.open()) {
            for (int p = 0; p < passes; p++) sentBytes += sender.send(ts).payloadBytes;
        }
        double sendSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        RMRestoreSchedule(&saved);
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the last part buffer flushes
        gQuit = true;
        loop.join();
        double loss = sentBytes == 0 ? 1.0 : 1.0 - static_cast<double>(run.demuxed()) / static_cast<double>(sentBytes);
        // The loop's CPU over the whole run, as a share of the sending time.
        double share = sendSeconds > 0 ? cpu / sendSeconds * 100 : 0;
        runs++;
        lossyRuns += loss > 0 ? 1 : 0;
        lossMax = std::max(lossMax, loss);
        lossSum += loss;
        cpuShareSum += share;
        cpuShareMax = std::max(cpuShareMax, share);
        sentRateSum += sendSeconds > 0 ? static_cast<double>(sentBytes) * 8 / sendSeconds / 1e6 : 0;
        cpuPerDatagramSum += run.demuxed() > 0 ? cpu * 1e6 / (static_cast<double>(run.demuxed()) / 1484.0) : 0;
    }
    if (runs == 0) return;
    state.counters["runs"] = runs;
    state.counters["runs_with_loss"] = lossyRuns;
    state.counters["loss_max"] = lossMax;
    state.counters["loss_mean"] = lossSum / runs;
    state.counters["sent_mbits_mean"] = sentRateSum / runs;
    state.counters["cpu_pct_mean"] = cpuShareSum / runs;
    state.counters["cpu_pct_max"] = cpuShareMax;
    state.counters["cpu_us_per_datagram"] = cpuPerDatagramSum / runs;
}

BENCHMARK(BM_LoopAtRate)->Arg(20)->Arg(40)->Arg(80)->Iterations(10)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
