// Timers on the real timer task started by VosInit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/vos/vos.h"
#include "tests/support/wait_until.h"

namespace {

class VosTimerRealtimeTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { ASSERT_EQ(0u, VosInit()); }
};

std::atomic<int> Ticks{0};

int32_t CountTick(void*)
{
    Ticks++;
    return 0;
}

TEST_F(VosTimerRealtimeTest, PeriodicSecondOverTenSeconds)
{
    tVosTmId id = VOS_INVALID_TMID;
    ASSERT_EQ(0u, VosEventTimer(1000, &id, CountTick, nullptr, 0, VOS_TIMER_PERIODIC));
    std::this_thread::sleep_for(std::chrono::seconds(10));
    EXPECT_EQ(0u, VosStopTime(id));
    int n = Ticks.load();
    EXPECT_GE(n, 9);
    EXPECT_LE(n, 10);

    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(n, Ticks.load());
    EXPECT_EQ(VOS_TIMER_NOT_ARMED, VosStopTime(id));
}

// Queue-posting timers armed periodic run once; those due together arrive in
// arming order.
TEST_F(VosTimerRealtimeTest, QueuePostsArriveOnceInArmingOrder)
{
    tVosQid qid = VOS_INVALID_QID;
    ASSERT_EQ(eOD_RET_SUCCESS, VosNewQueue(200, 8, &qid));
    static int tags[3];
    tVosTmId ids[3];
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(0u, VosEventTimer(i == 0 ? 100 : 0, &ids[i], nullptr, &tags[i], qid, VOS_TIMER_PERIODIC));
    }
    // The 0 ms timers run on the next pass, the 100 ms one later.
    for (int i : {1, 2, 0}) {
        tOdMsg msg = nullptr;
        ASSERT_EQ(eOD_RET_SUCCESS, VosRxQueue(qid, 0, kWaitLimit.count(), &msg));
        EXPECT_EQ(&tags[i], msg);
    }
    tOdMsg msg = nullptr;
    EXPECT_EQ(eOD_RET_TIMEOUT, VosRxQueue(qid, 0, 500, &msg));
    for (tVosTmId id : ids) EXPECT_EQ(VOS_TIMER_NOT_ARMED, VosStopTime(id));
}

}  // namespace
