// Runtime layer: tasks, message queues, counting semaphores, mutexes, time,
// logging and software timers over POSIX threads.
//
// Outer functions (Vos*, Mutex*) are what the modules call; the OdWrap__
// level keeps the tables of tasks (500), queues (1000) and semaphores (1500).
// VosInit() is called once, first, and the layer is never shut down.
#pragma once

#include <pthread.h>

#include <cstdint>

// ---- Result codes ------------------------------------------------------------
enum eOdRet : uint32_t {
    eOD_RET_SUCCESS = 0,
    eOD_RET_FAILURE = 1,
    eOD_RET_PARTIAL_SUCCESS = 2,
    eOD_RET_INVALID_ARG = 3,
    eOD_RET_NO_RESOURCE = 4,
    eOD_RET_TIMEOUT = 5,
    eOD_RET_AGAIN = 6,
};

enum eOdPrio : uint32_t {
    eOD_PRIO_HIGH = 0,
    eOD_PRIO_MEDIUM = 1,
    eOD_PRIO_LOW = 2,
};

enum eOdLogLevel : uint32_t {
    eOD_LL_MINOR = 0,
    eOD_LL_MAJOR = 1,
    eOD_LL_CRITICAL = 2,
    eOD_LL_NO_LOG = 3,
};

// ---- Booleans ----------------------------------------------------------------
// A 32-bit boolean: 0 false, 1 true.
enum eOsBool : uint32_t {
    eOS_FALSE = 0,
    eOS_TRUE = 1,
};

// ---- Identifiers -------------------------------------------------------------
typedef pthread_t tOdTaskId;
typedef tOdTaskId tVosTid;

// Queue ids count up from 0; 0 is a valid queue.
typedef uint32_t tOdQueueId;
typedef tOdQueueId tVosQid;
// Never the id of a queue: VosNewQueue writes it on failure, and modules use
// it for "no queue yet".
constexpr tVosQid VOS_INVALID_QID = 0xFFFFFFFFu;

typedef uint32_t tOdSemId;

struct tOdUint64 {
    uint32_t high;
    uint32_t low;
};
typedef tOdUint64 tOdTime;  // milliseconds

typedef void* tOdMsg;  // opaque to the layer; the receiver owns it

typedef void* (*tOdTaskEntry)(void* arg);

// Timer id: low 16 bits the timer block's index, high 16 bits the block's
// generation (never 0), so an id is never 0 and a stale id never matches a
// reused block.
typedef uint32_t tVosTmId;
constexpr tVosTmId VOS_INVALID_TMID = 0;

typedef int32_t (*tVosTimerFunc)(void* arg);

// VosEventTimer ttype values.
constexpr uint32_t VOS_TIMER_ONE_SHOT = 0;
constexpr uint32_t VOS_TIMER_PERIODIC = 1;

// Timer results.
constexpr uint32_t VOS_TIMER_POOL_FAILED = 178;  // VosTimerTaskInit
constexpr uint32_t VOS_TIMER_NO_BLOCK = 233;     // VosEventTimer
constexpr uint32_t VOS_TIMER_NOT_ARMED = 234;    // VosStopTime

// ---- Outer level -------------------------------------------------------------
// Starts the layer and the timer task; called first, before other threads
// use the layer. A second call does nothing and returns the first result.
uint32_t VosInit();

// Starts entryPoint(arg) on a detached thread. stackSize below the thread
// library's minimum gets the default stack. *taskIdP = thread id, 0 on failure.
eOdRet VosNewTask(tOdTaskEntry entryPoint, void* arg, uint32_t prio, uint32_t stackSize, tVosTid* taskIdP);
// Drops the task from the table; the thread runs on. Always 0.
uint32_t VosDelTask(tVosTid tid);

// Creates an unbounded queue (count and flags are accepted and ignored).
// *qid = the new id, VOS_INVALID_QID on failure.
eOdRet VosNewQueue(uint32_t count, uint32_t flags, tVosQid* qid);
// Appends msg; on success the receiver owns it, on failure the sender does.
eOdRet VosTxQueue(tVosQid qid, tOdMsg msg);
// flags VOS_RX_NO_WAIT: eOD_RET_AGAIN when empty. Otherwise timeout 0 waits
// without limit, other values wait that many ms (eOD_RET_TIMEOUT).
// *msgP = the message, NULL on failure.
constexpr uint32_t VOS_RX_NO_WAIT = 1;
eOdRet VosRxQueue(tVosQid qid, uint32_t flags, uint32_t timeout, tOdMsg* msgP);

// Blocks the caller for ms milliseconds (monotonic clock). Returns 0.
uint32_t VosSleep(uint32_t ms);

eOdRet MutexCreate(pthread_mutex_t* mutexP);
// A failure is critical and ends the process.
eOdRet MutexLock(pthread_mutex_t* mutexP);
eOdRet MutexUnlock(pthread_mutex_t* mutexP);

// ---- OdWrap__ level ----------------------------------------------------------
// Counting semaphores. SemWait timeout: 0 try once (eOD_RET_AGAIN), -1 wait
// without limit, otherwise milliseconds on the monotonic clock.
eOdRet OdWrap__SemCreate(uint16_t initialCount, tOdSemId* semIdP);
eOdRet OdWrap__SemWait(tOdSemId semId, int32_t timeout);
eOdRet OdWrap__SemRelease(tOdSemId semId);

// Milliseconds on the monotonic clock since VosInit.
tOdTime OdWrap__GetUpTime();
tOdTime OdWrap__GetSysTime();

void* OdWrap__Alloc(uint32_t size);
void OdWrap__Free(void* p);

// Writes text and a newline to standard output and flushes it.
void OdWrap__TextOut(const char* text);

// Prints (cut to 2560 bytes) when level reaches the threshold (critical);
// a critical text then aborts the process.
void OdWrapLog(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Per-module trace, gated by masks that are all off.
void OdWrapTrace(uint32_t module, uint32_t mask, const char* format, ...) __attribute__((format(printf, 3, 4)));

// ---- Software timers ---------------------------------------------------------
// Allocates the first 300 timer blocks; 0, or 178 when that fails.
uint32_t VosTimerTaskInit();
// Arms a timer that runs out after ticks ms: calls func(arg) on the timer
// task, or posts arg to queue qid when func is NULL. Periodic (period ticks)
// only when ttype is not VOS_TIMER_ONE_SHOT, func is set and ticks > 0; a
// queue-posting timer is always one-shot. Writes the id to *tmid (may be
// NULL). 0, or 233 when no timer block can be had.
// Timer functions run with the timer mutex held: they must return quickly and
// must not arm or stop timers.
uint32_t VosEventTimer(uint32_t ticks, tVosTmId* tmid, tVosTimerFunc func, void* arg, tVosQid qid, uint32_t ttype);
// Disarms; 0, or 234 when no armed timer has that id.
uint32_t VosStopTime(tVosTmId tmid);
// Body of the timer task: a pass every 50 ms. Never returns.
void* os_timer_task(void* arg);
