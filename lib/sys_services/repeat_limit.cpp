#include "lib/sys_services/repeat_limit.h"

bool RepeatLimit::Due(Clock::time_point now, unsigned* skipped)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (printed_ && now - last_ < period_) {
        skipped_++;
        return false;
    }
    if (skipped != nullptr) *skipped = skipped_;
    printed_ = true;
    last_ = now;
    skipped_ = 0;
    return true;
}
