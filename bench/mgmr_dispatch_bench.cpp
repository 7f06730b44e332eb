// Manager dispatch: throughput of the dispatcher (with no one to send the
// device state to, and with an open-API client on the local link),
// post-to-dispatch latency through the running manager task, and the
// one-second tick's duration with every feature of the room switched on.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/core/mgmr_watchdog.h"
#include "app/cnt_ctrl_app/core/tick_handler.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/server/local_server.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "app/multi_media_app/multi_media.h"
#include "bench/bench_wait.h"
#include "platform/sys/sys.h"

namespace {

using Clock = std::chrono::steady_clock;

void write_file(const std::string& abs, const std::string& bytes)
{
    board_mkdirs(abs.substr(0, abs.rfind('/')));
    FILE* f = fopen(board_path(abs).c_str(), "wb");
    if (f == nullptr) return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// A temporary board root with the simulated board, the store and every
// feature the tick looks at switched on. Done once per process.
void bring_up()
{
    static bool done = [] {
        char tmpl[] = "/tmp/cc-bench-mgmr-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        setenv("BOARD_ROOT", dir != nullptr ? dir : "/nonexistent", 1);
        if (dir != nullptr) std::atexit([] { proc_run({"rm", "-rf", board_root()}); });
        VosInit();
        write_file("/sim/board.conf", "rtc_stopped = 1\n");
        write_file("/opt/smp86xx/devid", "2812345678");
        write_file("/opt/smp86xx/watchdog", "1");
        write_file("/dev/watchdog", "");
        InitSigmaFirstInfo();
        InitTarvoMediaPlayCrtlInfo();
        central_ctrl_init_sys_state();
        CntSetBoardVersion(9);  // v30 board with VLAN, SFP and energy metering

        cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
        adv.elelockLevel = 1;
        save_sys_adv_cfg(&adv);
        cnt_smart_class_cfg sc{};
        sc.clasType = 1;
        save_smart_class_cfg(&sc);
        cnt_projector_cfg hdbt{};
        snprintf(hdbt.projector_type, sizeof hdbt.projector_type, "%s", "bench");
        save_hdbt_prj_cfg(&hdbt);
        central_ctrl_set_sys_enable_stat(1);
        sys_state_set_sys_power(eOS_TRUE);
        sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
        sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
        sys_state_set_proj_lamp(eOS_TRUE);
        sys_state_set_hdbt_proj_lamp(eOS_TRUE);
        cnt_wdg_open();
        return true;
    }();
    (void)done;
}

// One second of the room: the tick handler as the manager task runs it.
void BM_TickHandler(benchmark::State& state)
{
    bring_up();
    for (auto _ : state) {
        // Keep the countdowns busy so every step has work to do.
        tMgmrTimers& t = cnt_mgmr().timers;
        t.gMicOpenDelayTime = 5;
        t.PrjLampTimer = 5;
        t.HdbtPrjLampTimer = 5;
        t.ExtLockPwrTimer = 5;
        benchmark::DoNotOptimize(sys_ctrl_timer_handler());
    }
}
BENCHMARK(BM_TickHandler)->Unit(benchmark::kMicrosecond);

// An open-API client on the local link: the local server's loop on an
// ephemeral loopback port and a client that reads and drops everything.
// Started once; stays connected for the rest of the process.
bool connect_local_client()
{
    static bool connected = [] {
        const int server = LocalServerListen(0);
        if (server < 0) return false;
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
        std::thread([server] {
            for (;;) LocalServerServeOne(server);
        }).detach();
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return false;
        std::thread([fd] {
            static char buf[1 << 16];
            while (recv(fd, buf, sizeof buf, 0) > 0) {
            }
        }).detach();
        for (int i = 0; i < 1000 && LocalServerClientSock() < 0; ++i) usleep(1000);
        return LocalServerClientSock() >= 0;
    }();
    return connected;
}

// The dispatcher alone, on a mix of types: allocation, dispatch, free.
// Argument 0: no one to send the device state to; 1: a local-link client.
void BM_DispatchThroughput(benchmark::State& state)
{
    bring_up();
    if (state.range(0) == 1 && !connect_local_client()) {
        state.SkipWithError("no local-link client");
        return;
    }
    if (state.range(0) == 0 && LocalServerClientSock() >= 0) {
        state.SkipWithError("a local-link client is connected: run the case without one first");
        return;
    }
    const uint16_t types[] = {77, 78, 113, 114, 104, 47, 127, 19, 83, 140};
    uint8_t payload[19] = {0, 0, 1, 1, 0, 0, 5, 0, 0, 1, 44, 0, 0, 0, 0, 0, 0, 0, 9};
    size_t i = 0;
    for (auto _ : state) {
        const uint16_t type = types[i++ % (sizeof types / sizeof types[0])];
        tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_MQTT, type, sizeof payload);
        for (size_t k = 0; k < sizeof payload; ++k) msg->data[k] = payload[k];
        benchmark::DoNotOptimize(CntCtrlRcvMsgProc(msg));
        FreeSvcMsg(msg);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchThroughput)->ArgName("local_client")->Arg(0)->Arg(1);

std::atomic<uint64_t> g_dispatched{0};

// Post one message to the running manager task and wait until its handler runs.
void BM_PostToDispatchLatency(benchmark::State& state)
{
    bring_up();
    static bool started = [] {
        cnt_mgmr().procs.SendMsgToHuaWeiScreen = [](uint16_t, uint16_t, const void*, uint32_t) {
            g_dispatched.fetch_add(1, std::memory_order_release);
            return 0;
        };
        return CntCtrlMgmrModuleInit() == 0;
    }();
    if (!started) {
        state.SkipWithError("manager did not start");
        return;
    }
    for (auto _ : state) {
        const uint64_t before = g_dispatched.load(std::memory_order_acquire);
        const auto t0 = Clock::now();
        const tSvcByteMsg screen{1};
        PostSvcRecord(eMSG_SRC_TYPE_MQTT, eSVC_MSG_TYPE_OPEN_HUAWEI_SCREEN, screen);
        if (!bench_wait_until(
                state, "the manager's handler", [&] { return g_dispatched.load(std::memory_order_acquire) != before; },
                std::chrono::microseconds(0))) {
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}
BENCHMARK(BM_PostToDispatchLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench_main(argc, argv);
}
