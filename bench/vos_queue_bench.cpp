// Runtime-layer queues against a plain mutex and condition-variable queue:
// throughput and post-to-receive latency (mean, p99, max) with one and with
// eight senders to one receiver. Compare the Vos and Plain rows of a run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/bench_wait.h"
#include "platform/vos/vos.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxSenders = 8;

// Queues are never deleted, so the benchmarks share a fixed set.
struct VosQueues {
    tVosQid in = VOS_INVALID_QID;
    tVosQid reply[kMaxSenders];

    static VosQueues& Get()
    {
        static VosQueues q = [] {
            VosQueues b;
            VosInit();
            VosNewQueue(400, 8, &b.in);
            for (tVosQid& r : b.reply) VosNewQueue(400, 8, &r);
            return b;
        }();
        return q;
    }
    void Send(int to, tOdMsg m) { VosTxQueue(to < 0 ? in : reply[to], m); }
    // The next message; the run ends if none comes in time.
    tOdMsg Receive(int from)
    {
        tOdMsg m = nullptr;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(kBenchWaitLimit).count();
        if (VosRxQueue(from < 0 ? in : reply[from], 0, static_cast<uint32_t>(ms), &m) != eOD_RET_SUCCESS) {
            bench_give_up("a queued message");
        }
        return m;
    }
};

// The peer: one mutex and one condition variable per queue.
struct PlainQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<tOdMsg> items;

    void Push(tOdMsg m)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            items.push_back(m);
        }
        ready.notify_one();
    }
    tOdMsg Pop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!ready.wait_for(lock, kBenchWaitLimit, [this] { return !items.empty(); })) {
            bench_give_up("a queued message");
        }
        tOdMsg m = items.front();
        items.pop_front();
        return m;
    }
};

struct PlainQueues {
    PlainQueue in;
    PlainQueue reply[kMaxSenders];

    static PlainQueues& Get()
    {
        static PlainQueues q;
        return q;
    }
    void Send(int to, tOdMsg m) { (to < 0 ? in : reply[to]).Push(m); }
    tOdMsg Receive(int from) { return (from < 0 ? in : reply[from]).Pop(); }
};

tOdMsg Tag(uintptr_t n)
{
    return reinterpret_cast<tOdMsg>(n);
}

// Senders post as fast as they can; the benchmark thread receives them all.
template <class Queues>
void BM_Throughput(benchmark::State& state)
{
    const int senders = static_cast<int>(state.range(0));
    constexpr int kPerSender = 20000;
    Queues& q = Queues::Get();
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int s = 0; s < senders; s++) {
            threads.emplace_back([&q] {
                for (uintptr_t i = 1; i <= kPerSender; i++) q.Send(-1, Tag(i));
            });
        }
        for (int n = 0; n < senders * kPerSender; n++) benchmark::DoNotOptimize(q.Receive(-1));
        for (auto& t : threads) t.join();
    }
    state.SetItemsProcessed(state.iterations() * senders * kPerSender);
}
BENCHMARK_TEMPLATE(BM_Throughput, VosQueues)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Throughput, PlainQueues)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

struct Stamp {
    int sender;
    Clock::time_point sent;
};

// Each sender posts one stamped message, then waits for the receiver's reply
// before the next; the receiver measures post-to-receive time.
template <class Queues>
void BM_Latency(benchmark::State& state)
{
    const int senders = static_cast<int>(state.range(0));
    constexpr int kRounds = 2000;
    Queues& q = Queues::Get();
    std::vector<double> samples;
    for (auto _ : state) {
        std::vector<Stamp> stamps(senders);
        std::vector<std::thread> threads;
        for (int s = 0; s < senders; s++) {
            threads.emplace_back([&q, &stamps, s] {
                for (int r = 0; r < kRounds; r++) {
                    stamps[s].sender = s;
                    stamps[s].sent = Clock::now();
                    q.Send(-1, &stamps[s]);
                    q.Receive(s);
                }
            });
        }
        for (int n = 0; n < senders * kRounds; n++) {
            auto* st = static_cast<Stamp*>(q.Receive(-1));
            samples.push_back(std::chrono::duration<double, std::nano>(Clock::now() - st->sent).count());
            q.Send(st->sender, Tag(1));
        }
        for (auto& t : threads) t.join();
    }
    state.SetItemsProcessed(static_cast<int64_t>(samples.size()));
    if (samples.empty()) return;
    double total = 0;
    for (double ns : samples) total += ns;
    std::sort(samples.begin(), samples.end());
    state.counters["latency_ns"] = total / static_cast<double>(samples.size());
    state.counters["latency_p99_ns"] = samples[samples.size() * 99 / 100];
    state.counters["latency_max_ns"] = samples.back();
}
BENCHMARK_TEMPLATE(BM_Latency, VosQueues)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Latency, PlainQueues)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
