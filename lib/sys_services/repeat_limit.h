// A console line that would repeat every second: printed the first time, then
// at most once a period with the count of repeats not printed in between.
#pragma once

#include <chrono>
#include <mutex>

class RepeatLimit {
   public:
    using Clock = std::chrono::steady_clock;

    explicit RepeatLimit(Clock::duration period = std::chrono::minutes(1)) : period_(period) {}

    // Whether the line is printed at now; when it is, *skipped gets the
    // repeats left out since the last print (0 the first time).
    bool Due(Clock::time_point now, unsigned* skipped);

   private:
    std::mutex mutex_;
    const Clock::duration period_;
    bool printed_ = false;
    Clock::time_point last_{};
    unsigned skipped_ = 0;
};
