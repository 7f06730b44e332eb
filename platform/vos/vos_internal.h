// Runtime layer internals: the task, queue and semaphore tables and the
// hooks the timer facility exposes to its own tests.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/vos/vos.h"

constexpr int OD_MAX_TASKS = 500;
constexpr int OD_MAX_QUEUES = 1000;
constexpr int OD_MAX_SEMS = 1500;

// Ids are never reused and the queue table never holds more than this many,
// so the queue-id counter cannot reach VOS_INVALID_QID.
static_assert(static_cast<uint64_t>(OD_MAX_QUEUES) < VOS_INVALID_QID, "queue ids");

// Print threshold of OdWrapLog.
constexpr uint32_t LogLevel = eOD_LL_CRITICAL;

struct tTcb {
    bool busy;
    tOdTaskId taskId;
    uint32_t stackSize;  // as requested
    int schedParam;      // recorded only; threads keep the default policy
};

// Queued messages wait in chunks of this many, linked oldest first.
constexpr uint32_t OD_QUEUE_CHUNK_SLOTS = 128;
struct tMsgChunk {
    tMsgChunk* nextP;
    tOdMsg msg[OD_QUEUE_CHUNK_SLOTS];
};

// A slot's use flag is set last, after the slot is filled, and slots are
// never freed: lookups read it without the table mutex.
// The chunks are guarded by the semaphore's semMutex, so that a send or a
// receive takes one lock and the count moves with the messages; qMutex is
// created with the queue and otherwise unused.
struct alignas(64) tQcb {
    bool busy;
    tOdQueueId qid;
    std::atomic<int> qUseFlag;
    tOdSemId semId;  // count == number of queued messages
    pthread_mutex_t qMutex;
    // The receiving end and the sending end each on a line of their own,
    // apart from the line that lookups read.
    alignas(64) tMsgChunk* firstP;  // nullptr until the first send
    uint32_t headIndex;             // next message to take in firstP
    alignas(64) tMsgChunk* lastP;
    uint32_t tailIndex;  // next free slot in lastP
    tMsgChunk* spareP;   // one emptied chunk kept for the next
};

struct alignas(64) tScb {
    bool busy;
    std::atomic<int> smUseFlag;
    tOdSemId semId;
    // Written by every release and wait: kept off the line that lookups
    // read, the mutex and the count on one line.
    alignas(64) pthread_mutex_t semMutex;
    int32_t semCount;
    pthread_cond_t condVar;  // monotonic clock
};

// Zero at load: on this C library a zeroed mutex is an unlocked default mutex,
// so the tables are usable even by code that runs before VosInit.
struct tOsWrap {
    pthread_mutex_t globMutex;
    int numOfTasks;
    tTcb tcbArray[OD_MAX_TASKS];
    pthread_mutex_t gtMutex;
    int numOfQueues;
    tQcb qcbArray[OD_MAX_QUEUES];
    pthread_mutex_t gqMutex;
    int numOfSems;
    tScb scbArray[OD_MAX_SEMS];
    pthread_mutex_t gsMutex;
    std::atomic<int64_t> bootTimeUs;  // monotonic microseconds at start
};
extern tOsWrap g_osWrap;

// The semaphore VosSleep waits on (nobody releases it).
extern std::atomic<tOdSemId> SleepSemId;

eOdRet OdWrap__Init();
eOdRet OdWrap__TaskCreate(tOdTaskEntry entryPoint, void* arg, uint32_t prio, uint32_t stackSize, tOdTaskId* taskIdP);
eOdRet OdWrap__TaskDelete(tOdTaskId tid);
eOdRet OdWrap__QueueCreate(tOdQueueId* qidP);
eOdRet OdWrap__QueueSend(tOdQueueId qid, tOdMsg msg);
eOdRet OdWrap__QueueRcv(tOdQueueId qid, int32_t timeout, tOdMsg* msgP);

// The slot of a semaphore in use, or nullptr.
tScb* OdWrap__FindSem(tOdSemId semId);
// OdWrap__SemWait on a found semaphore, except that success returns with
// semMutex still held.
eOdRet OdWrap__SemTakeLocked(tScb* s, int32_t timeout);

// Monotonic clock in microseconds.
int64_t OdWrap__MonoUs();

// Ends the process at once (no clean-up).
[[noreturn]] void OdGrandHarbor__SysError();

// The layer's own messages: printf-style, one line on standard output (a
// newline is added unless the text ends with one).
void OdWrap__Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Timer hooks -------------------------------------------------------------
// The timer task is: os_timer_start(); forever { sleep until 50 ms after the
// previous pass's mark; os_timer_pass_at(the mark the wake-up falls on) }.
// Tests drive the same steps with their own clock and without the task.
typedef uint32_t (*tVosTimerClock)();
// Milliseconds (low 32 bits) read by arming and by each pass; NULL restores
// the uptime clock.
void os_timer_set_clock(tVosTimerClock clock);
// Marks the start: the first pass counts from now.
void os_timer_start();
// One pass: advances the armed timers by the time since the previous pass
// and runs those that ran out.
void os_timer_pass();
// One pass as at time now (the mark of the task's 50 ms grid).
void os_timer_pass_at(uint32_t now);
// The mark a pass woken at now stands for: prevMark + 50, or the latest mark
// at or before now after a stall (the pass then counts the passes missed).
uint32_t os_timer_pass_mark(uint32_t prevMark, uint32_t now);
// Timer blocks allocated so far.
uint32_t os_timer_pool_size();
