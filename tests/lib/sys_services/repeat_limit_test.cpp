#include <gtest/gtest.h>

#include "lib/sys_services/repeat_limit.h"

namespace {

struct Step {
    int atSeconds;
    bool due;
    unsigned skipped;  // when due
};

}  // namespace

// A line repeated every second with a one-minute period: the first at once,
// then one a minute carrying the count left out; a pause longer than the
// period prints at once again.
TEST(RepeatLimit, FirstAtOnceThenOnceAPeriodWithTheRepeats)
{
    RepeatLimit limit(std::chrono::seconds(60));
    const Step steps[] = {
        {0, true, 0},   {1, false, 0},   {2, false, 0},  {59, false, 0}, {60, true, 3},
        {61, false, 0}, {119, false, 0}, {120, true, 2}, {500, true, 0},
    };
    const auto start = RepeatLimit::Clock::time_point() + std::chrono::hours(1);
    for (const Step& s : steps) {
        unsigned skipped = 99;
        EXPECT_EQ(limit.Due(start + std::chrono::seconds(s.atSeconds), &skipped), s.due) << "at " << s.atSeconds;
        if (s.due) {
            EXPECT_EQ(skipped, s.skipped) << "at " << s.atSeconds;
        }
    }
}
