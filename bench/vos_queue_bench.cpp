// Runtime-layer queues: throughput and post-to-receive latency with one and
// with eight senders to one receiver.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "bench/bench_wait.h"
#include "platform/vos/vos.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxSenders = 8;

// Queues are never deleted, so the benchmarks share a fixed set.
struct BenchQueues {
    tVosQid in = VOS_INVALID_QID;
    tVosQid reply[kMaxSenders];
};

const BenchQueues& Queues()
{
    static const BenchQueues q = [] {
        BenchQueues b;
        VosInit();
        VosNewQueue(400, 8, &b.in);
        for (tVosQid& r : b.reply) VosNewQueue(400, 8, &r);
        return b;
    }();
    return q;
}

// The next message of a queue; the run ends if none comes in time.
tOdMsg Receive(tVosQid qid)
{
    tOdMsg msg = nullptr;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(kBenchWaitLimit).count();
    if (VosRxQueue(qid, 0, static_cast<uint32_t>(ms), &msg) != eOD_RET_SUCCESS) bench_give_up("a queued message");
    return msg;
}

tOdMsg Tag(uintptr_t n)
{
    return reinterpret_cast<tOdMsg>(n);
}

// Senders post as fast as they can; the benchmark thread receives them all.
void BM_QueueThroughput(benchmark::State& state)
{
    const int senders = static_cast<int>(state.range(0));
    constexpr int kPerSender = 20000;
    const BenchQueues& q = Queues();
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int s = 0; s < senders; s++) {
            threads.emplace_back([&q] {
                for (uintptr_t i = 1; i <= kPerSender; i++) VosTxQueue(q.in, Tag(i));
            });
        }
        for (int n = 0; n < senders * kPerSender; n++) {
            benchmark::DoNotOptimize(Receive(q.in));
        }
        for (auto& t : threads) t.join();
    }
    state.SetItemsProcessed(state.iterations() * senders * kPerSender);
}
BENCHMARK(BM_QueueThroughput)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

struct Stamp {
    int sender;
    Clock::time_point sent;
};

// Each sender posts one stamped message, then waits for the receiver's reply
// before the next; the receiver measures post-to-receive time.
void BM_QueueLatency(benchmark::State& state)
{
    const int senders = static_cast<int>(state.range(0));
    constexpr int kRounds = 2000;
    const BenchQueues& q = Queues();
    double totalNs = 0;
    double maxNs = 0;
    long samples = 0;
    for (auto _ : state) {
        std::vector<Stamp> stamps(senders);
        std::vector<std::thread> threads;
        for (int s = 0; s < senders; s++) {
            threads.emplace_back([&q, &stamps, s] {
                for (int r = 0; r < kRounds; r++) {
                    stamps[s].sender = s;
                    stamps[s].sent = Clock::now();
                    VosTxQueue(q.in, &stamps[s]);
                    Receive(q.reply[s]);
                }
            });
        }
        for (int n = 0; n < senders * kRounds; n++) {
            auto* st = static_cast<Stamp*>(Receive(q.in));
            double ns = std::chrono::duration<double, std::nano>(Clock::now() - st->sent).count();
            totalNs += ns;
            if (ns > maxNs) maxNs = ns;
            samples++;
            VosTxQueue(q.reply[st->sender], Tag(1));
        }
        for (auto& t : threads) t.join();
    }
    state.SetItemsProcessed(samples);
    state.counters["latency_ns"] = samples > 0 ? totalNs / samples : 0;
    state.counters["latency_max_ns"] = maxNs;
}
BENCHMARK(BM_QueueLatency)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench_main(argc, argv);
}
