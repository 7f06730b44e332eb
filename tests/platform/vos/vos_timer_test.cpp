// Timer passes driven by a test clock on the test thread (no timer task).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/vos/vos.h"
#include "platform/vos/vos_internal.h"

namespace {

std::atomic<uint32_t> FakeNow{0};

uint32_t FakeClock()
{
    return FakeNow.load();
}

struct Fire {
    uint32_t at;  // ms after the test's start
    intptr_t tag;
    bool operator==(const Fire& o) const { return at == o.at && tag == o.tag; }
};

std::ostream& operator<<(std::ostream& os, const Fire& f)
{
    return os << "{" << f.at << " ms, tag " << f.tag << "}";
}

uint32_t T0 = 0;
std::vector<Fire> Fired;  // passes run on the test thread

int32_t Record(void* arg)
{
    Fired.push_back({FakeNow.load() - T0, reinterpret_cast<intptr_t>(arg)});
    return 0;
}

void* TagArg(intptr_t tag)
{
    return reinterpret_cast<void*>(tag);
}

class VosTimerTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(0u, VosTimerTaskInit());
        os_timer_set_clock(FakeClock);
        // The first queue of the process: id 0 is a real queue.
        ASSERT_EQ(eOD_RET_SUCCESS, VosNewQueue(200, 8, &Qid));
        ASSERT_EQ(0u, Qid);
    }
    static void TearDownTestSuite() { os_timer_set_clock(nullptr); }

    void SetUp() override { Start(1000); }

    void TearDown() override
    {
        for (tVosTmId id : ids_) VosStopTime(id);
        Drain();
    }

    // Restarts the test clock at base; the next pass counts from there.
    void Start(uint32_t base)
    {
        FakeNow.store(base);
        T0 = base;
        os_timer_start();
        Fired.clear();
    }

    uint32_t Now() const { return FakeNow.load() - T0; }

    // Moves the clock forward without a pass (the timer task is held up).
    void Hold(uint32_t ms) { FakeNow.store(FakeNow.load() + ms); }

    // One pass at the current clock; queue posts are recorded like calls.
    void Pass()
    {
        os_timer_pass();
        Drain();
    }

    // Passes every 50 ms (on the grid from the start) up to end.
    void RunUntil(uint32_t end)
    {
        while (Now() < end) {
            FakeNow.store(T0 + (Now() / 50 + 1) * 50);
            Pass();
        }
    }

    void Drain()
    {
        tOdMsg msg = nullptr;
        while (VosRxQueue(Qid, VOS_RX_NO_WAIT, 0, &msg) == eOD_RET_SUCCESS) {
            Fired.push_back({Now(), reinterpret_cast<intptr_t>(msg)});
        }
    }

    tVosTmId Arm(uint32_t ticks, intptr_t tag, uint32_t ttype = VOS_TIMER_ONE_SHOT, bool toQueue = false,
                 tVosQid qid = 0)
    {
        tVosTmId id = VOS_INVALID_TMID;
        EXPECT_EQ(0u, VosEventTimer(ticks, &id, toQueue ? nullptr : Record, TagArg(tag), toQueue ? Qid : qid, ttype));
        EXPECT_NE(VOS_INVALID_TMID, id);
        ids_.push_back(id);
        return id;
    }

    static tVosQid Qid;
    std::vector<tVosTmId> ids_;
};
tVosQid VosTimerTest::Qid = VOS_INVALID_QID;

struct ScheduleCase {
    const char* name;
    uint32_t ticks;
    uint32_t ttype;
    bool toQueue;
    tVosQid qid;                  // for a timer with a function
    uint32_t armDelay;            // ms after the latest pass
    std::vector<uint32_t> fires;  // up to 2000 ms
};

TEST_F(VosTimerTest, OneTimerSchedule)
{
    const uint32_t P = VOS_TIMER_PERIODIC;
    const ScheduleCase cases[] = {
        {"0 ms runs on the next pass", 0, 0, false, 0, 0, {50}},
        {"0 ms armed between passes", 0, 0, false, 0, 30, {50}},
        {"100 ms", 100, 0, false, 0, 0, {100}},
        {"120 ms runs on the first pass after it", 120, 0, false, 0, 0, {150}},
        {"time since the latest pass counts", 100, 0, false, 0, 30, {150}},
        {"periodic 1000 ms", 1000, P, false, 0, 0, {1000, 2000}},
        {"periodic 500 ms, any queue id", 500, P, false, 7, 0, {500, 1000, 1500, 2000}},
        {"periodic late runs keep one period after the pass",
         120,
         P,
         false,
         0,
         0,
         {150, 300, 450, 600, 750, 900, 1050, 1200, 1350, 1500, 1650, 1800, 1950}},
        {"periodic with period 0 is one-shot", 0, P, false, 0, 0, {50}},
        {"queue post", 200, 0, true, 0, 0, {200}},
        {"queue post armed periodic runs once", 200, P, true, 0, 0, {200}},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(1000);
        Hold(c.armDelay);
        Arm(c.ticks, 42, c.ttype, c.toQueue, c.qid);
        RunUntil(2000);
        std::vector<uint32_t> at;
        for (const Fire& f : Fired) {
            EXPECT_EQ(42, f.tag);
            at.push_back(f.at);
        }
        EXPECT_EQ(c.fires, at);
        for (tVosTmId id : ids_) VosStopTime(id);
        ids_.clear();
    }
}

TEST_F(VosTimerTest, TimersDueTogetherRunInArmingOrder)
{
    Arm(100, 1);
    Arm(100, 2);
    Arm(50, 3);
    Arm(100, 4);
    Hold(20);
    Arm(80, 5);  // due at 100 too, armed last
    RunUntil(200);
    EXPECT_EQ((std::vector<Fire>{{50, 3}, {100, 1}, {100, 2}, {100, 4}, {100, 5}}), Fired);
}

TEST_F(VosTimerTest, StoppingKeepsTheOthersOnTime)
{
    const uint32_t ticks[] = {100, 200, 300, 300};
    for (int stop = 0; stop < 4; stop++) {
        SCOPED_TRACE(stop);
        Start(1000);
        std::vector<tVosTmId> id;
        for (int i = 0; i < 4; i++) id.push_back(Arm(ticks[i], i));
        RunUntil(50);
        EXPECT_EQ(0u, VosStopTime(id[stop]));
        EXPECT_EQ(VOS_TIMER_NOT_ARMED, VosStopTime(id[stop]));
        RunUntil(400);
        std::vector<Fire> expected;
        for (int i = 0; i < 4; i++) {
            if (i != stop) expected.push_back({ticks[i], i});
        }
        EXPECT_EQ(expected, Fired);
        for (int i = 0; i < 4; i++) EXPECT_EQ(VOS_TIMER_NOT_ARMED, VosStopTime(id[i]));
        ids_.clear();
    }
}

// Freed blocks go to the tail of the free list, and a reused block carries a
// new generation, so a stale id never stops the block's next timer.
TEST_F(VosTimerTest, StaleIdStaysInvalidAfterItsBlockIsReused)
{
    const tVosTmId expired = Arm(0, 1);
    RunUntil(50);
    ASSERT_EQ(1u, Fired.size());
    EXPECT_EQ(VOS_TIMER_NOT_ARMED, VosStopTime(expired));

    const tVosTmId stopped = Arm(1000, 2);
    EXPECT_EQ(0u, VosStopTime(stopped));

    const uint32_t pool = os_timer_pool_size();
    tVosTmId reuse = VOS_INVALID_TMID;
    uint32_t arms = 0;
    while (arms < 2 * pool) {
        reuse = Arm(1000, 3);
        arms++;
        if ((reuse & 0xFFFFu) == (stopped & 0xFFFFu)) break;
        EXPECT_EQ(0u, VosStopTime(reuse));
    }
    EXPECT_EQ(pool, arms);  // the last block to be reused
    EXPECT_NE(stopped, reuse);
    EXPECT_EQ(VOS_TIMER_NOT_ARMED, VosStopTime(stopped));
    EXPECT_EQ(VOS_TIMER_NOT_ARMED, VosStopTime(expired));
    EXPECT_EQ(VOS_TIMER_NOT_ARMED, VosStopTime(VOS_INVALID_TMID));
    EXPECT_EQ(0u, VosStopTime(reuse));
}

TEST_F(VosTimerTest, PoolGrowsBeyondTheFirst300)
{
    const uint32_t pool = os_timer_pool_size();
    const int n = static_cast<int>(pool) + 1;
    for (int i = 0; i < n; i++) Arm(100, i);
    EXPECT_EQ(pool + 50, os_timer_pool_size());
    RunUntil(100);
    ASSERT_EQ(static_cast<size_t>(n), Fired.size());
    for (int i = 0; i < n; i++) EXPECT_EQ((Fire{100, i}), Fired[i]);
}

// A periodic timer held up runs once on the late pass, then one period after
// it; a pass after a stall counts at most 5 s.
TEST_F(VosTimerTest, StalledTimerTaskDoesNotCatchUp)
{
    const tVosTmId periodic = Arm(1000, 1, VOS_TIMER_PERIODIC);
    Arm(11000, 2);
    RunUntil(1000);
    Hold(3000);
    Pass();  // at 4000
    RunUntil(5000);
    Hold(8000);
    Pass();  // at 13000, counted as 5000: the 11000 ms timer has 1000 to go
    RunUntil(14000);
    EXPECT_EQ((std::vector<Fire>{{1000, 1}, {4000, 1}, {5000, 1}, {13000, 1}, {14000, 2}, {14000, 1}}), Fired);
    EXPECT_EQ(0u, VosStopTime(periodic));
}

TEST_F(VosTimerTest, ClockGoingBackCountsOnePass)
{
    Start(100000);
    Arm(100, 1);
    FakeNow.store(FakeNow.load() - 5000);
    Pass();
    EXPECT_TRUE(Fired.empty());
    FakeNow.store(FakeNow.load() + 50);
    Pass();
    EXPECT_EQ(1u, Fired.size());
}

TEST_F(VosTimerTest, MillisecondCounterWraps)
{
    Start(0xFFFFFFFFu - 120);
    Arm(200, 1, VOS_TIMER_PERIODIC);
    RunUntil(1000);
    EXPECT_EQ((std::vector<Fire>{{200, 1}, {400, 1}, {600, 1}, {800, 1}, {1000, 1}}), Fired);
}

// The timer task's passes keep to the 50 ms grid from the start: a wake-up
// late by less than a pass delays that pass only, so a 1 s periodic timer
// stays on whole seconds of the grid instead of running late by the sum of
// the delays; a longer stall runs it once, then again on the grid.
TEST_F(VosTimerTest, TaskPassesKeepToTheGrid)
{
    struct Case {
        const char* name;
        uint32_t (*late)(int pass);  // ms the wake-up of pass n is late
        std::vector<uint32_t> fires;
    };
    const Case cases[] = {
        {"every wake-up 10 ms late", [](int) { return 10u; }, {1010, 2010, 3010, 4010, 5010}},
        {"wake-ups 0 to 40 ms late",
         [](int n) { return static_cast<uint32_t>(n * 17 % 41); },
         {1000 + 20 * 17 % 41, 2000 + 40 * 17 % 41, 3000 + 60 * 17 % 41, 4000 + 80 * 17 % 41, 5000 + 100 * 17 % 41}},
        {"a stall of 3.02 s at pass 30", [](int n) { return n == 30 ? 3020u : 5u; }, {1005, 4520, 5505}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(1000);
        Arm(1000, 1, VOS_TIMER_PERIODIC);
        uint32_t mark = T0;
        for (int n = 1; Now() < 5500; ++n) {
            FakeNow.store(mark + 50 + c.late(n));
            mark = os_timer_pass_mark(mark, FakeNow.load());
            os_timer_pass_at(mark);
            Drain();
        }
        std::vector<uint32_t> at;
        for (const Fire& f : Fired) at.push_back(f.at);
        EXPECT_EQ(c.fires, at);
        for (tVosTmId id : ids_) VosStopTime(id);
        ids_.clear();
    }
    // The mark after a clock that went back is the next one.
    EXPECT_EQ(1050u, os_timer_pass_mark(1000, 900));
    EXPECT_EQ(0xFFFFFFFFu + 50u, os_timer_pass_mark(0xFFFFFFFFu, 10));
}

}  // namespace
