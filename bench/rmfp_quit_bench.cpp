// Playback framework: from sending Quit to the end of the wait for its
// completion, with a plug-in that polls its command queue (the closing
// player's round trip; the goal is well under 100 ms).
#include <benchmark/benchmark.h>

#include <thread>

#include "bench/bench_wait.h"
#include "platform/media_sdk/media_sdk.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/support/test_plugin.h"

namespace {

void BM_QuitRoundTrip(benchmark::State& state)
{
    struct RUA* rua = nullptr;
    RUACreateInstance(&rua, 0);
    media_sdk_sim::set_plugin(RMFP_application_type_TARVO_VIDEO, TestPlugin::main);
    RMFPProfile profile = {};
    profile.magic = RMmagic("01pf");
    RMFPInitProfile(&profile);
    profile.pRUA = rua;
    RMFPOptions options;
    RMFPInitOptions(&options);
    RMFPStreamType type = {RMFP_application_type_TARVO_VIDEO};
    for (auto _ : state) {
        state.PauseTiming();
        TestPlugin::reset();
        struct RMFPHandle* h = nullptr;
        RMFPOpenHandle(&profile, &h);
        std::thread player([&] { RMFPMain(h, nullptr, &type, &options); });
        // A player that does not start or end cannot be joined: the run ends.
        if (!bench_wait_until(state, "the plug-in to start", [] { return TestPlugin::started() != 0; })) {
            bench_give_up("the plug-in to start");
        }
        state.ResumeTiming();

        RMFPPlaybackCommand quit = {};
        quit.command = RMFP_Playback_command_Quit;
        RMFPSendCommand(h, &quit);
        RMFPCommandStatus status;
        if (RMFPWaitForCommandCompletion(h, &status, 30000) != RM_OK) {
            bench_give_up("the Quit's completion");
        }

        state.PauseTiming();
        player.join();
        RMFPCloseHandle(h);
        state.ResumeTiming();
    }
    media_sdk_sim::reset();
    RUADestroyInstance(rua);
}
BENCHMARK(BM_QuitRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return bench_main(argc, argv);
}
