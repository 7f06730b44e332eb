/*
 * Four threads ask one shared limit whether they may print, and the test balances the books
 * afterwards. Each permitted call adds itself and the skipped count it was handed to atomic
 * totals, and a last call collects the repeats still pending. The sum must equal the 80000 calls
 * made.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "lib/sys_services/repeat_limit.h"

// Tasks sharing one limit: every repeat is either printed or counted once.
TEST(RepeatLimitConcurrency, EveryRepeatPrintedOrCounted)
{
    RepeatLimit limit(std::chrono::microseconds(50));
    std::atomic<unsigned> printed{0}, counted{0};
    constexpr unsigned kThreads = 4, kCalls = 20000;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; t++) {
        threads.emplace_back([&] {
            for (unsigned i = 0; i < kCalls; i++) {
                unsigned skipped = 0;
                if (limit.Due(RepeatLimit::Clock::now(), &skipped)) {
                    printed++;
                    counted += skipped;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    unsigned skipped = 0;
    // One hour ahead is far beyond the 50 microsecond period, so this call is due and hands over
    // the remaining repeats. It is not added to printed, as it is not one of the 80000.
    ASSERT_TRUE(limit.Due(RepeatLimit::Clock::now() + std::chrono::hours(1), &skipped));
    EXPECT_EQ(printed + counted + skipped, kThreads * kCalls);
    EXPECT_GE(printed, 1u);
}
