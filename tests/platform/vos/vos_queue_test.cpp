/*
 * Checks message queues from sender to receiver: return codes, waiting, order, exactly-once
 * delivery under load, and recovery from a semaphore unit without a message. The fixture runs
 * VosInit once and gives each test a fresh queue; two tests also make queues of their own.
 * Messages are small integers cast to pointers, so a received value tells which send it came from.
 * Several tests finish with a no-wait receive that must give eOD_RET_AGAIN, proving that nothing
 * extra was queued.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/vos/vos.h"
#include "platform/vos/vos_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

// The result is only compared or cast back, never dereferenced. Pass a nonzero n: Tag(0) is a null
// pointer, which VosTxQueue refuses.
tOdMsg Tag(uintptr_t n)
{
    return reinterpret_cast<tOdMsg>(n);
}

long long MsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

class VosQueueTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { VosInit(); }
    // A new queue per test keeps leftover messages from reaching the next test. The fixture does
    // not delete it, so each test uses up one more queue.
    void SetUp() override { ASSERT_EQ(eOD_RET_SUCCESS, VosNewQueue(400, 8, &qid_)); }

    tVosQid qid_ = VOS_INVALID_QID;
};

TEST_F(VosQueueTest, NoWaitOnEmptyQueueGivesAgain)
{
    // Starts non-null, so the final check proves that a receive without a message sets it to null.
    tOdMsg msg = Tag(1);
    auto t0 = Clock::now();
    EXPECT_EQ(eOD_RET_AGAIN, VosRxQueue(qid_, VOS_RX_NO_WAIT, 0, &msg));
    EXPECT_LT(MsSince(t0), 1000);
    EXPECT_EQ(nullptr, msg);
}

TEST_F(VosQueueTest, TimedReceiveOnEmptyQueueTimesOut)
{
    tOdMsg msg = Tag(1);
    auto t0 = Clock::now();
    EXPECT_EQ(eOD_RET_TIMEOUT, VosRxQueue(qid_, 0, 100, &msg));
    long long ms = MsSince(t0);
    // The lower bound tolerates a return up to 10 ms early; the upper one leaves room for a busy
    // machine.
    EXPECT_GE(ms, 90);
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(nullptr, msg);
}

// Timed (2000 ms) and unlimited (0) waits both return a message sent while
// they wait.
TEST_F(VosQueueTest, MessageSentDuringWaitIsReturned)
{
    for (uint32_t timeout : {2000u, 0u}) {
        SCOPED_TRACE(timeout);
        std::thread sender([this] {
            // The delay gives the receiver time to block first. If it is slower than that, the
            // message is already queued and the result is the same.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(eOD_RET_SUCCESS, VosTxQueue(qid_, Tag(77)));
        });
        tOdMsg msg = nullptr;
        // Without VOS_RX_NO_WAIT a timeout of 0 means wait without limit; polling is chosen by the
        // flag, not by the timeout.
        EXPECT_EQ(eOD_RET_SUCCESS, VosRxQueue(qid_, 0, timeout, &msg));
        EXPECT_EQ(Tag(77), msg);
        sender.join();
    }
}

TEST_F(VosQueueTest, RefusedSendsQueueNothing)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(eOD_RET_INVALID_ARG, VosTxQueue(qid_, nullptr));
    EXPECT_EQ(eOD_RET_FAILURE, VosTxQueue(VOS_INVALID_QID, Tag(5)));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("OdWrap__QueueSend(): Invalid message: NULL.\n"));
    EXPECT_NE(std::string::npos, out.find("OdWrap__QueueSend():Queue id is not exist,queueid:0xffffffff.\n"));

    tOdMsg msg = Tag(1);
    // Neither refused send may leave a message or a semaphore unit behind; a stray unit would give
    // eOD_RET_FAILURE here instead.
    EXPECT_EQ(eOD_RET_AGAIN, VosRxQueue(qid_, VOS_RX_NO_WAIT, 0, &msg));
}

TEST_F(VosQueueTest, ReceiveArgumentErrors)
{
    tOdMsg msg = Tag(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(eOD_RET_FAILURE, VosRxQueue(0x7654321u, 0, 0, &msg));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("OdWrap__QueueRcv():Queue id is not exist,queueid:0x7654321.\n"));
    EXPECT_EQ(nullptr, msg);
    // The queue exists here, so the missing output pointer alone causes the refusal, with a
    // different code from the unknown id above.
    EXPECT_EQ(eOD_RET_INVALID_ARG, VosRxQueue(qid_, VOS_RX_NO_WAIT, 0, nullptr));
}

// Far more than the count (400) or the flag's 256 entries, all before the
// receiver runs: each arrives once, in send order.
TEST_F(VosQueueTest, UnboundedAndInSendOrder)
{
    const uintptr_t n = 10000;
    // Numbering starts at 1 because a null message would be refused.
    for (uintptr_t i = 1; i <= n; i++) ASSERT_EQ(eOD_RET_SUCCESS, VosTxQueue(qid_, Tag(i)));
    for (uintptr_t i = 1; i <= n; i++) {
        tOdMsg msg = nullptr;
        ASSERT_EQ(eOD_RET_SUCCESS, VosRxQueue(qid_, VOS_RX_NO_WAIT, 0, &msg));
        ASSERT_EQ(Tag(i), msg);
    }
    tOdMsg msg = nullptr;
    EXPECT_EQ(eOD_RET_AGAIN, VosRxQueue(qid_, VOS_RX_NO_WAIT, 0, &msg));
}

TEST_F(VosQueueTest, ManySendersOneReceiverExactlyOnceInSenderOrder)
{
    constexpr int kSenders = 8;
    constexpr uintptr_t kPerSender = 50000;
    // Message = sender << 24 | sequence (from 1), never NULL.
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; s++) {
        senders.emplace_back([this, s] {
            for (uintptr_t i = 1; i <= kPerSender; i++) {
                // Sender 3 with sequence 5 gives 0x3000005. The sequence stays at or below 50000,
                // well under the 24 bits reserved for it, so it never spills into the sender
                // number.
                if (VosTxQueue(qid_, Tag((static_cast<uintptr_t>(s) << 24) | i)) != eOD_RET_SUCCESS) {
                    ADD_FAILURE() << "send failed";
                    return;
                }
            }
        });
    }

    std::vector<uintptr_t> last(kSenders, 0);
    int outOfOrder = 0;
    int badSender = 0;
    // 8 senders times 50000 messages makes 400000 receives, after which the queue must be empty.
    for (uintptr_t n = 0; n < kSenders * kPerSender; n++) {
        tOdMsg msg = nullptr;
        ASSERT_EQ(eOD_RET_SUCCESS, VosRxQueue(qid_, 0, 10000, &msg));
        uintptr_t v = reinterpret_cast<uintptr_t>(msg);
        uintptr_t s = v >> 24;
        uintptr_t seq = v & 0xFFFFFFu;
        // Guards the index into last: a corrupt value is counted, not used to reach past the eight
        // entries.
        if (s >= kSenders) {
            badSender++;
            continue;
        }
        // A lost, repeated or overtaken message breaks the step of one. Since last follows the
        // received value, a single gap counts once: 4, 6, 7 is one error, at 6.
        if (seq != last[s] + 1) outOfOrder++;
        last[s] = seq;
    }
    for (auto& t : senders) t.join();

    EXPECT_EQ(0, badSender);
    EXPECT_EQ(0, outOfOrder);
    for (int s = 0; s < kSenders; s++) EXPECT_EQ(kPerSender, last[s]) << "sender " << s;
    tOdMsg msg = nullptr;
    EXPECT_EQ(eOD_RET_AGAIN, VosRxQueue(qid_, VOS_RX_NO_WAIT, 0, &msg));
}

// A unit of the queue's semaphore that stands for no message (released by
// someone else) gives a failed receive, not a message, and the queue goes on.
TEST_F(VosQueueTest, StrayUnitOfTheQueueSemaphoreGivesFailure)
{
    // 0 leaves the queue unused; 1 first passes a message through, so the stray unit meets storage
    // that has already been filled and emptied.
    for (int filled : {0, 1}) {
        SCOPED_TRACE(filled);
        tVosQid q = VOS_INVALID_QID;
        ASSERT_EQ(eOD_RET_SUCCESS, VosNewQueue(200, 8, &q));
        if (filled == 1) {
            tOdMsg msg = nullptr;
            ASSERT_EQ(eOD_RET_SUCCESS, VosTxQueue(q, Tag(1)));
            ASSERT_EQ(eOD_RET_SUCCESS, VosRxQueue(q, VOS_RX_NO_WAIT, 0, &msg));
        }
        // Queue ids index qcbArray directly. This adds a unit to the queue's semaphore without
        // storing a message.
        ASSERT_EQ(eOD_RET_SUCCESS, OdWrap__SemRelease(g_osWrap.qcbArray[q].semId));
        tOdMsg msg = Tag(9);
        // The wait succeeds but no message is found, hence a failure and not eOD_RET_AGAIN. The
        // receive uses up the unit, so the send and receive below match again.
        EXPECT_EQ(eOD_RET_FAILURE, VosRxQueue(q, VOS_RX_NO_WAIT, 0, &msg));
        EXPECT_EQ(nullptr, msg);
        EXPECT_EQ(eOD_RET_SUCCESS, VosTxQueue(q, Tag(2)));
        EXPECT_EQ(eOD_RET_SUCCESS, VosRxQueue(q, VOS_RX_NO_WAIT, 0, &msg));
        EXPECT_EQ(Tag(2), msg);
    }
}

// Bursts that end just before, at and after the end of the queue's storage
// chunks, each drained by a waiting receiver while the next is sent.
TEST_F(VosQueueTest, BurstsAcrossStorageEndsArriveWholeAndInOrder)
{
    // These add up to 2157 messages, numbered without a break across bursts, so the receiver needs
    // only its own counter to check order.
    const std::vector<uintptr_t> bursts = {1, 127, 128, 129, 255, 256, 257, 1, 1000, 3};
    uintptr_t total = 0;
    for (uintptr_t b : bursts) total += b;
    std::thread sender([&] {
        uintptr_t next = 1;
        for (uintptr_t b : bursts) {
            for (uintptr_t i = 0; i < b; i++) ASSERT_EQ(eOD_RET_SUCCESS, VosTxQueue(qid_, Tag(next++)));
            std::this_thread::yield();
        }
    });
    uintptr_t received = 0;
    for (uintptr_t i = 1; i <= total; i++) {
        tOdMsg msg = nullptr;
        // Leaves the loop instead of asserting, so the sender is still joined before received is
        // checked.
        if (VosRxQueue(qid_, 0, 10000, &msg) != eOD_RET_SUCCESS || msg != Tag(i)) break;
        received = i;
    }
    sender.join();
    ASSERT_EQ(total, received);
    tOdMsg msg = nullptr;
    EXPECT_EQ(eOD_RET_AGAIN, VosRxQueue(qid_, VOS_RX_NO_WAIT, 0, &msg));
}

// Queues are looked up without the table lock: a queue made on one thread
// takes a send on another as soon as its id is known there.
TEST_F(VosQueueTest, QueueMadeOnOneThreadServesAnotherAtOnce)
{
    constexpr int kQueues = 20;
    // A one-place handover: the maker stores an id and waits until the other thread sets it back
    // to VOS_INVALID_QID, so one queue at a time is in play.
    std::atomic<tVosQid> made{VOS_INVALID_QID};
    std::thread maker([&] {
        for (int i = 0; i < kQueues; i++) {
            tVosQid q = VOS_INVALID_QID;
            ASSERT_EQ(eOD_RET_SUCCESS, VosNewQueue(200, 8, &q));
            // The atomic store comes after creation, so a thread that loads this id also sees
            // everything the maker wrote while setting up the queue.
            made.store(q);
            while (made.load() != VOS_INVALID_QID) std::this_thread::yield();
        }
    });
    for (int i = 0; i < kQueues; i++) {
        tVosQid q;
        auto t0 = Clock::now();
        while ((q = made.load()) == VOS_INVALID_QID && MsSince(t0) < 10000) std::this_thread::yield();
        if (q == VOS_INVALID_QID) {
            ADD_FAILURE() << "no queue " << i;
            break;
        }
        EXPECT_EQ(eOD_RET_SUCCESS, VosTxQueue(q, Tag(7)));
        tOdMsg msg = nullptr;
        EXPECT_EQ(eOD_RET_SUCCESS, VosRxQueue(q, VOS_RX_NO_WAIT, 0, &msg));
        EXPECT_EQ(Tag(7), msg);
        // Lets the maker go on to its next queue; after the last one it lets the maker's loop end,
        // so that join returns.
        made.store(VOS_INVALID_QID);
    }
    maker.join();
}

}  // namespace
