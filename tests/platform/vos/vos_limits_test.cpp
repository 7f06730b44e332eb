// The tables are process-wide: these tests fill them for good.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/vos/vos.h"

namespace {

std::atomic<bool> StopSpinner{false};
// Grows about once a millisecond while Spinner runs, so a rising value shows that its thread is
// still alive.
std::atomic<long> SpinnerTicks{0};

void* ReturnAtOnce(void*)
{
    return nullptr;
}

void* Spinner(void*)
{
    while (!StopSpinner.load()) {
        SpinnerTicks++;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

// Takes one sample, then polls up to 5000 times at 1 ms and returns at the first increase; false
// therefore means no tick for at least five seconds.
bool SpinnerMoves()
{
    long t0 = SpinnerTicks.load();
    for (int i = 0; i < 5000; i++) {
        if (SpinnerTicks.load() > t0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Entries stay in the table after their threads end, until VosDelTask.
TEST(VosLimitsTest, TaskTableHolds500)
{
    tVosTid spinner = 0;
    // The spinner fills the first of the 500 places, so created starts at 1 and the loop adds the
    // other 499.
    ASSERT_EQ(eOD_RET_SUCCESS, VosNewTask(Spinner, nullptr, eOD_PRIO_MEDIUM, 4096, &spinner));
    int created = 1;
    tVosTid tid = 0;
    // The bound of 600 ends the loop even if no call is refused, so a wrong limit shows up as a
    // wrong count.
    while (created < 600 && VosNewTask(ReturnAtOnce, nullptr, eOD_PRIO_LOW, 2048, &tid) == eOD_RET_SUCCESS) {
        created++;
    }
    EXPECT_EQ(500, created);

    testing::internal::CaptureStdout();
    // Preset to a nonzero value, so the check for 0 shows that the refused call cleared it.
    tid = 1;
    EXPECT_EQ(eOD_RET_FAILURE, VosNewTask(ReturnAtOnce, nullptr, eOD_PRIO_LOW, 2048, &tid));
    EXPECT_EQ(0u, tid);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("OdWrap__TaskCreate(): Reached maximum task limit. 500 \n")) << out;

    // Removing an entry frees a place; the removed thread runs on.
    EXPECT_EQ(0u, VosDelTask(spinner));
    EXPECT_EQ(eOD_RET_SUCCESS, VosNewTask(ReturnAtOnce, nullptr, eOD_PRIO_HIGH, 2048, &tid));
    EXPECT_NE(0u, tid);
    EXPECT_TRUE(SpinnerMoves());
    // The task created just above took the freed place, so the table is full again.
    EXPECT_EQ(eOD_RET_FAILURE, VosNewTask(ReturnAtOnce, nullptr, eOD_PRIO_LOW, 2048, &tid));

    testing::internal::CaptureStdout();
    // A second delete of the same id still returns 0 and only prints. The spinner's thread is
    // still running, so its id cannot have passed to a newer task.
    EXPECT_EQ(0u, VosDelTask(spinner));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("OdWrap__TaskDelete():taskid is not exist,taskid:0x")) << out;
    StopSpinner.store(true);
}

// Each queue takes a semaphore from the same table: after 1000 queues
// (ids 0..999), 500 semaphores are left (ids 1000..1499).
TEST(VosLimitsTest, QueueAndSemaphoreTables)
{
    tVosQid qid = VOS_INVALID_QID;
    tVosQid expected = 0;
    while (expected < 1100 && VosNewQueue(400, 8, &qid) == eOD_RET_SUCCESS) {
        // Ids are handed out in sequence from 0, so the number of queues made so far is also the
        // next id.
        ASSERT_EQ(expected, qid);
        expected++;
    }
    EXPECT_EQ(1000u, expected);
    EXPECT_EQ(VOS_INVALID_QID, qid);

    testing::internal::CaptureStdout();
    // 0 is a valid queue id, so presetting it shows that the refused call writes VOS_INVALID_QID.
    qid = 0;
    EXPECT_EQ(eOD_RET_FAILURE, VosNewQueue(200, 8, &qid));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(VOS_INVALID_QID, qid);
    EXPECT_NE(std::string::npos, out.find("OdWrap__QueueCreate(): Reached maximum queue limit.\n")) << out;

    // The first and last queues work.
    for (tVosQid q : {0u, 999u}) {
        int token = 0;
        tOdMsg msg = nullptr;
        EXPECT_EQ(eOD_RET_SUCCESS, VosTxQueue(q, &token));
        EXPECT_EQ(eOD_RET_SUCCESS, VosRxQueue(q, VOS_RX_NO_WAIT, 0, &msg));
        EXPECT_EQ(&token, msg);
    }

    tOdSemId sem = 0;
    tOdSemId last = 0;
    int created = 0;
    while (created < 600 && OdWrap__SemCreate(1, &sem) == eOD_RET_SUCCESS) {
        // Keeps the latest id from a successful call, because the refused call that ends the loop
        // is also given sem.
        last = sem;
        created++;
    }
    EXPECT_EQ(500, created);
    EXPECT_EQ(1499u, last);

    testing::internal::CaptureStdout();
    EXPECT_EQ(eOD_RET_FAILURE, OdWrap__SemCreate(1, &sem));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("OdWrap__SemCreate(): Reached maximum semaphore limit.\n")) << out;
    // The semaphore was created with one unit, so a wait with timeout 0 takes it at once, which
    // shows that the last place in the table works.
    EXPECT_EQ(eOD_RET_SUCCESS, OdWrap__SemWait(last, 0));
}

}  // namespace
