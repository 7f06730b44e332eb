/*
 * Checks the wrappers around threads, semaphores, time, mutexes and logging against a running
 * system. Detached tasks cannot be joined, so they report through a TaskProbe that the test thread
 * polls with WaitFor. Checks of 100 ms waits accept 90 to just under 2000 ms, so normal scheduling
 * delay does not fail them. Calls that must end the process run as death tests, in a child
 * process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/vos/vos.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// Waits up to 5 s for pred().
template <class Pred>
bool WaitFor(Pred pred)
{
    auto t0 = Clock::now();
    while (!pred()) {
        // Checked only after pred() has failed, so a condition that already holds returns true
        // without any sleep.
        if (MsSince(t0) > 5000) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class VosRuntimeTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        // In this style the death test child starts the test program afresh instead of continuing
        // from a plain fork, which matters once the process has other threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        VosInit();
    }
};
using VosRuntimeDeathTest = VosRuntimeTest;

// ---- Tasks -------------------------------------------------------------------

struct TaskProbe {
    // Set last by the task. A thread that reads true may then read the plain fields below without
    // a lock.
    std::atomic<bool> ran{false};
    pthread_t self{};
    size_t stackSize = 0;
    bool detached = false;
};

void* ProbeEntry(void* arg)
{
    auto* p = static_cast<TaskProbe*>(arg);
    pthread_attr_t a;
    // Reads the attributes the running thread really has, not the ones requested. If it fails,
    // stackSize stays 0 and detached stays false, so the checks on them fail.
    if (pthread_getattr_np(pthread_self(), &a) == 0) {
        pthread_attr_getstacksize(&a, &p->stackSize);
        int state = 0;
        pthread_attr_getdetachstate(&a, &state);
        p->detached = state == PTHREAD_CREATE_DETACHED;
        pthread_attr_destroy(&a);
    }
    p->self = pthread_self();
    // Must stay the last access to the probe, because the waiting test may destroy it as soon as
    // it sees true.
    p->ran.store(true);
    return nullptr;
}

// Measures the default by running the same probe on a thread made with no attributes; the join
// completes before the result is read.
size_t DefaultStackSize()
{
    TaskProbe p;
    pthread_t t;
    pthread_create(&t, nullptr, ProbeEntry, &p);
    pthread_join(t, nullptr);
    return p.stackSize;
}

TEST_F(VosRuntimeTest, TaskRunsDetachedWithItsArgumentAndStack)
{
    struct Case {
        uint32_t prio;
        uint32_t stackSize;
        bool defaultStack;  // below the library minimum
    };
    const Case cases[] = {
        {eOD_PRIO_HIGH, 2048, true},
        {eOD_PRIO_MEDIUM, 4096, true},
        {eOD_PRIO_LOW, 0, true},
        {eOD_PRIO_HIGH, 0x200000, false},
    };
    // Measured at run time because the default depends on the system's settings. Requests of 2048,
    // 4096 and 0 bytes must all end up with this size.
    const size_t defaultStack = DefaultStackSize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stackSize);
        TaskProbe p;
        tVosTid tid = 0;
        ASSERT_EQ(eOD_RET_SUCCESS, VosNewTask(ProbeEntry, &p, c.prio, c.stackSize, &tid));
        // The probe lives in this loop pass and the task holds a raw pointer to it, so the pass
        // must not end before the task has reported.
        ASSERT_TRUE(WaitFor([&] { return p.ran.load(); }));
        EXPECT_TRUE(pthread_equal(tid, p.self));
        EXPECT_TRUE(p.detached);
        if (c.defaultStack) {
            EXPECT_EQ(defaultStack, p.stackSize);
        } else {
            // The library may round the size up, so only a smaller stack is wrong.
            EXPECT_GE(p.stackSize, c.stackSize);
        }
        // The thread has reported by now, but its table entry stays until it is deleted here.
        EXPECT_EQ(0u, VosDelTask(tid));
    }
}

TEST_F(VosRuntimeDeathTest, InvalidPriorityEndsTheProcess)
{
    // EXPECT_DEATH matches only the child's stderr, while the wrapper's text goes to stdout; the
    // dup2 call sends both to the same place.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            tVosTid tid = 0;
            VosNewTask(ProbeEntry, nullptr, 7, 4096, &tid);
        },
        "OdWrap__TaskCreate\\(\\): Invalid priority: P7\\.");
}

// ---- Semaphores ----------------------------------------------------------------

TEST_F(VosRuntimeTest, SemaphoreCountsUnits)
{
    tOdSemId sem = 0;
    ASSERT_EQ(eOD_RET_SUCCESS, OdWrap__SemCreate(2, &sem));
    EXPECT_EQ(eOD_RET_SUCCESS, OdWrap__SemWait(sem, 0));
    // -1 waits without limit, but the second of the two initial units is still there, so it
    // returns at once.
    EXPECT_EQ(eOD_RET_SUCCESS, OdWrap__SemWait(sem, -1));
    EXPECT_EQ(eOD_RET_AGAIN, OdWrap__SemWait(sem, 0));
    EXPECT_EQ(eOD_RET_SUCCESS, OdWrap__SemRelease(sem));
    EXPECT_EQ(eOD_RET_SUCCESS, OdWrap__SemWait(sem, 100));

    auto t0 = Clock::now();
    // The unit released above is taken again, so this wait runs its full 100 ms. A positive
    // timeout ends in eOD_RET_TIMEOUT, a zero one in eOD_RET_AGAIN.
    EXPECT_EQ(eOD_RET_TIMEOUT, OdWrap__SemWait(sem, 100));
    long long ms = MsSince(t0);
    EXPECT_GE(ms, 90);
    EXPECT_LT(ms, 2000);
}

// Each release lets exactly one waiter through; the others keep waiting
// (a wake-up that finds no unit waits again).
TEST_F(VosRuntimeTest, ReleaseWakesOneWaiterPerUnit)
{
    tOdSemId sem = 0;
    ASSERT_EQ(eOD_RET_SUCCESS, OdWrap__SemCreate(0, &sem));
    constexpr int kWaiters = 4;
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; i++) {
        waiters.emplace_back([&, i] {
            // Even waiters wait without limit and odd ones up to 30 s, so both kinds compete for
            // the same units.
            EXPECT_EQ(eOD_RET_SUCCESS, OdWrap__SemWait(sem, i % 2 == 0 ? -1 : 30000));
            passed++;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, passed.load());

    for (int released = 1; released <= kWaiters; released++) {
        EXPECT_EQ(eOD_RET_SUCCESS, OdWrap__SemRelease(sem));
        ASSERT_TRUE(WaitFor([&] { return passed.load() >= released; }));
        // Gives a wrongly woken second waiter time to show itself; without the pause the exact
        // count could be read too early.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(released, passed.load());
    }
    for (auto& t : waiters) t.join();
    // Four releases met four successful waits, so no unit may be left.
    EXPECT_EQ(eOD_RET_AGAIN, OdWrap__SemWait(sem, 0));
}

TEST_F(VosRuntimeTest, UnknownSemaphore)
{
    // The log prints ids in decimal: 0xABCDEF appears as 11259375.
    const tOdSemId unknown = 0xABCDEFu;
    testing::internal::CaptureStdout();
    EXPECT_EQ(eOD_RET_FAILURE, OdWrap__SemWait(unknown, 0));
    EXPECT_EQ(eOD_RET_FAILURE, OdWrap__SemRelease(unknown));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("OdWrap__SemWait(): No such semaphore: S11259375.\n"));
    EXPECT_NE(std::string::npos, out.find("OdWrap__SemRelease(): No such semaphore: S11259375.\n"));
}

// ---- Sleep and time ------------------------------------------------------------

TEST_F(VosRuntimeTest, SleepAndUpTime)
{
    tOdTime up0 = OdWrap__GetUpTime();
    auto t0 = Clock::now();
    EXPECT_EQ(0u, VosSleep(100));
    long long ms = MsSince(t0);
    EXPECT_GE(ms, 90);
    EXPECT_LT(ms, 2000);

    tOdTime up1 = OdWrap__GetUpTime();
    tOdTime sys = OdWrap__GetSysTime();
    // Joins the two 32-bit halves into one millisecond count; high 1 and low 5 give 4294967301.
    // The differences below then hold even if low wraps between the readings.
    uint64_t a = (static_cast<uint64_t>(up0.high) << 32) | up0.low;
    uint64_t b = (static_cast<uint64_t>(up1.high) << 32) | up1.low;
    uint64_t c = (static_cast<uint64_t>(sys.high) << 32) | sys.low;
    EXPECT_GE(b - a, 90u);
    EXPECT_LT(b - a, 2000u);
    // The system time is read just after the second up time, so it may not be smaller and must lie
    // within a second of it: both count from the same origin.
    EXPECT_GE(c, b);
    EXPECT_LT(c - b, 1000u);

    t0 = Clock::now();
    EXPECT_EQ(0u, VosSleep(0));
    EXPECT_LT(MsSince(t0), 1000);
}

// ---- Mutexes and log -----------------------------------------------------------

TEST_F(VosRuntimeTest, MutexExcludes)
{
    pthread_mutex_t m;
    ASSERT_EQ(eOD_RET_SUCCESS, MutexCreate(&m));
    // Deliberately a plain long: if the mutex let two threads in together, increments could be
    // lost and the total fall short of 80000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++) {
        threads.emplace_back([&] {
            for (int k = 0; k < 20000; k++) {
                MutexLock(&m);
                counter++;
                MutexUnlock(&m);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(4 * 20000, counter);
}

TEST_F(VosRuntimeTest, OnlyCriticalTextsPrint)
{
    testing::internal::CaptureStdout();
    OdWrapLog(eOD_LL_MINOR, "minor %d", 1);
    OdWrapLog(eOD_LL_MAJOR, "major %d", 2);
    OdWrapLog(eOD_LL_NO_LOG, "none %d", 3);
    OdWrapTrace(0, 0xFFFFFFFFu, "trace %d", 4);
    OdWrap__TextOut("plain");
    // The exact match proves two things: the log and trace calls above print nothing, and
    // OdWrap__TextOut adds the newline itself.
    EXPECT_EQ("plain\n", testing::internal::GetCapturedStdout());
}

TEST_F(VosRuntimeDeathTest, CriticalLogPrintsAndAborts)
{
    // The child must both print the text and end abnormally; stdout is redirected to stderr so
    // that the pattern can see it.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            OdWrapLog(eOD_LL_CRITICAL, "MutexLock(): pthread_mutex_lock() failed.%s", "\n");
        },
        "MutexLock\\(\\): pthread_mutex_lock\\(\\) failed\\.");
}

}  // namespace
