// Intercom latency both ways over loopback, in a network namespace of its
// own (root): a panel frame to the datagram heard at the peer, and a peer's
// datagram to the frame handed to the panel by the receive loop.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "app/cnt_ctrl_app/lan/ip_talk.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "bench/bench_wait.h"
#include "tests/support/net_ns.h"

namespace {

constexpr uint16_t kPeerPort = 6000;
constexpr uint16_t kOwnPort = 6001;
// Counted up by the panel hook while the receive thread runs and read by the benchmark thread,
// hence atomic.
std::atomic<uint64_t> g_panelFrames{0};

// Returns a socket bound to the address and port that setup() registers as the peer, or -1 if the
// bind fails. The caller closes it.
int peer_socket()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kPeerPort);
    a.sin_addr.s_addr = inet_addr("127.0.0.9");
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool setup()
{
    // Runs once per process, and both benchmarks share the remembered result. The namespace comes
    // first because a socket belongs to the namespace its thread is in when it is made, and
    // threads started later inherit it.
    static const bool ok = [] {
        if (!enter_own_net_ns()) return false;
        LanHooks h = {};
        h.CntCtrlSendIpTalkDataToPanel = [](const uint8_t*, uint32_t) { g_panelFrames++; };
        lan_set_hooks(h);
        sys_state_set_cnt_ip_talk_ip(0x7F000009);
        sys_state_set_cnt_ip_talk_port(kPeerPort);
        sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_WORKING);
        return true;
    }();
    return ok;
}

void BM_PanelFrameToPeer(benchmark::State& state)
{
    if (!setup()) {
        state.SkipWithError("needs root for a network namespace");
        return;
    }
    const int peer = peer_socket();
    uint8_t frame[32] = {0};
    uint8_t buf[64];
    for (auto _ : state) {
        SendIpTalkDataToPeer(frame, sizeof frame);
        pollfd p{peer, POLLIN, 0};
        // The limit in milliseconds, 30 * 1000 = 30000. A timeout (0) and an error (-1) both count
        // as a wait given up.
        if (poll(&p, 1, static_cast<int>(kBenchWaitLimit.count() * 1000)) != 1) {
            bench_wait_failed(state, "the datagram at the peer");
            break;
        }
        // Takes the datagram off the queue, so the next poll cannot be satisfied by this one.
        benchmark::DoNotOptimize(recv(peer, buf, sizeof buf, 0));
    }
    close(peer);
}
// Real time, because the wait for the datagram is mostly spent blocked and CPU time would leave it
// out.
BENCHMARK(BM_PanelFrameToPeer)->UseRealTime();

void BM_PeerDatagramToPanel(benchmark::State& state)
{
    if (!setup()) {
        state.SkipWithError("needs root for a network namespace");
        return;
    }
    // The receive loop listens on kOwnPort while talking.
    sys_state_set_cnt_ip_talk_port(kOwnPort);
    std::atomic<bool> running{true};
    std::thread rx([&] {
        while (running) IpTalkRcvStep();
    });
    const int peer = peer_socket();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kOwnPort);
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    uint8_t dgram[48] = {10, 8, 6, 1, 1, 0, 32, 0};
    auto send_one = [&] { sendto(peer, dgram, sizeof dgram, 0, reinterpret_cast<sockaddr*>(&to), sizeof to); };
    // The loop makes its socket first.
    bench_wait_until(
        state, "the receive socket",
        [&] {
            // A datagram sent before the socket exists is lost, so each try sends another and
            // gives it 1 ms. With a zero poll the deadline is checked every 1024 tries, here about
            // once a second.
            const uint64_t before = g_panelFrames;
            send_one();
            usleep(1000);
            return g_panelFrames != before;
        },
        std::chrono::microseconds(0));
    for (auto _ : state) {
        const uint64_t before = g_panelFrames;
        send_one();
        // Spins, since a sleep between checks would add to the latency being measured.
        if (!bench_wait_until(
                state, "the frame at the panel", [&] { return g_panelFrames != before; },
                std::chrono::microseconds(0))) {
            break;
        }
    }
    // The thread uses locals of this function, so it is joined before they go. The port goes back
    // after that, when the loop no longer runs, and the other benchmark again sends to the peer's
    // port.
    running = false;
    rx.join();
    close(peer);
    sys_state_set_cnt_ip_talk_port(kPeerPort);
}
BENCHMARK(BM_PeerDatagramToPanel)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // A run skipped for want of a namespace still ends with status 0, as that path does not set
    // the flag bench_main() looks at.
    return bench_main(argc, argv);
}
