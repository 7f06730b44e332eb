// Waits of the benchmarks: each has a deadline, and one that passes it is
// reported and makes the program end with status 1 (bench_main), so a
// benchmark never hangs and never ends quietly on a wait it gave up.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// Long enough for a sanitizer build on a fully loaded machine.
constexpr std::chrono::seconds kBenchWaitLimit{30};

inline std::atomic<bool> g_benchWaitFailed{false};

// Marks the run failed: the benchmark's error and a line on stderr.
inline void bench_wait_failed(benchmark::State& state, const char* what)
{
    g_benchWaitFailed = true;
    fprintf(stderr, "Error:  gave up waiting for %s\n", what);
    state.SkipWithError(what);
}

// For a wait whose failure leaves a thread that cannot be joined: the
// process ends at once with status 1.
[[noreturn]] inline void bench_give_up(const char* what)
{
    fprintf(stderr, "Error:  gave up waiting for %s\n", what);
    std::_Exit(1);
}

// Polls cond every `poll` until it holds (true) or the limit passes (false,
// reported as a failure of state's benchmark). A zero poll spins.
template <typename Cond>
bool bench_wait_until(benchmark::State& state, const char* what, Cond cond,
                      std::chrono::microseconds poll = std::chrono::microseconds(1000),
                      std::chrono::steady_clock::duration limit = kBenchWaitLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (unsigned n = 0;; ++n) {
        if (cond()) return true;
        if (poll.count() > 0) {
            std::this_thread::sleep_for(poll);
        } else if (n % 1024 != 0) {
            continue;
        }
        if (std::chrono::steady_clock::now() >= end) break;
    }
    if (cond()) return true;
    bench_wait_failed(state, what);
    return false;
}

// BENCHMARK_MAIN, ending with status 1 when a wait gave up.
inline int bench_main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_benchWaitFailed ? 1 : 0;
}
