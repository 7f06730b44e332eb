// Waiting in real-time tests: poll a condition until it holds or a deadline
// passes. The default deadline is sized for a sanitizer build on a fully
// loaded machine; a wait whose condition holds ends at once.
#pragma once

#include <chrono>
#include <thread>

constexpr std::chrono::milliseconds kWaitLimit{30000};

// True once cond() holds; false if it still does not after limit.
template <typename Cond>
bool wait_until(Cond cond, std::chrono::milliseconds limit = kWaitLimit,
                std::chrono::milliseconds poll = std::chrono::milliseconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= end) return cond();
        std::this_thread::sleep_for(poll);
    }
    return true;
}
