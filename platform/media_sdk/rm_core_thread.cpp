// RMcore threads and counting semaphores over POSIX threads.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>

#include "platform/media_sdk/rm_core.h"
#include "platform/media_sdk/sdk_internal.h"

// Runs named POSIX threads, switches the calling thread's scheduling, and builds counting
// semaphores from a mutex and a condition variable. A thread's record is allocated by the creator,
// read by thread_main while it runs, and freed by RMWaitForThreadToFinish, so each handle must be
// waited for once and not used afterwards. Starts and ends are reported to the sdk namespace in
// pairs.
struct RMThreadImpl {
    pthread_t thread;
    std::string name;
    RMThreadFunc func;
    void* arg;
    RMint32 nice;
};

// count changes only under mutex once the semaphore is in use; cv wakes waiters after a release.
struct RMSemaphoreImpl {
    std::mutex mutex;
    std::condition_variable cv;
    RMuint32 count;
};

namespace {

void* thread_main(void* p)
{
    RMThreadImpl* t = static_cast<RMThreadImpl*>(p);
    // The kernel keeps 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), t->name.substr(0, 15).c_str());
    // On Linux a thread id here changes this thread alone. The result is ignored, so a refused
    // niceness still lets func run.
    if (t->nice != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), t->nice);
    t->func(t->arg);
    sdk::thread_ended(t->name);
    return nullptr;
}

}  // namespace

RMthread RMCreateThreadWithPriority(const char* name, RMThreadFunc func, void* arg, RMbool /*realtime*/, RMint32 nice)
{
    std::string n = name != nullptr ? name : "";
    sdk::trace("RMCreateThreadWithPriority", n);
    if (func == nullptr || sdk::fault("RMCreateThreadWithPriority") != RM_OK) return nullptr;
    RMThreadImpl* t = new (std::nothrow) RMThreadImpl{pthread_t(), n, func, arg, nice};
    if (t == nullptr) return nullptr;
    // Reported before the thread exists, since a short thread could otherwise report its end
    // first. A failed creation takes the report back below.
    sdk::thread_started(n);
    if (pthread_create(&t->thread, nullptr, thread_main, t) != 0) {
        sdk::thread_ended(n);
        delete t;
        return nullptr;
    }
    return t;
}

RMthread RMCreateThread(const char* name, RMThreadFunc func, void* arg)
{
    return RMCreateThreadWithPriority(name, func, arg, 0, 0);
}

RMstatus RMWaitForThreadToFinish(RMthread thread)
{
    if (thread == nullptr) return RM_FATALINVALIDPOINTER;
    pthread_join(thread->thread, nullptr);
    // Only after the join, because thread_main reads the record until its end.
    delete thread;
    return RM_OK;
}

RMstatus RMEnterRealtimeSchedule(RMint32 priority, RMThreadSchedule* pSaved)
{
    if (pSaved == nullptr) return RM_FATALINVALIDPOINTER;
    int policy = SCHED_OTHER;
    struct sched_param param = {};
    pthread_getschedparam(pthread_self(), &policy, &param);
    pSaved->policy = policy;
    pSaved->priority = param.sched_priority;
    struct sched_param realtime = {};
    realtime.sched_priority = priority;
    int rc = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime);
    if (rc == 0) return RM_OK;
    // pthread calls return their error code without setting errno, so it is copied for the caller.
    errno = rc;
    return RM_ERROR;
}

void RMRestoreSchedule(const RMThreadSchedule* pSaved)
{
    if (pSaved == nullptr) return;
    struct sched_param param = {};
    param.sched_priority = pSaved->priority;
    pthread_setschedparam(pthread_self(), pSaved->policy, &param);
}

RMsemaphore RMCreateSemaphore(RMuint32 initialCount)
{
    if (sdk::fault("RMCreateSemaphore") != RM_OK) return nullptr;
    RMSemaphoreImpl* s = new (std::nothrow) RMSemaphoreImpl;
    if (s != nullptr) s->count = initialCount;
    return s;
}

// No thread may still be waiting on or using the semaphore.
void RMDeleteSemaphore(RMsemaphore semaphore)
{
    delete semaphore;
}

void RMWaitForSemaphore(RMsemaphore semaphore)
{
    if (semaphore == nullptr) return;
    std::unique_lock<std::mutex> lock(semaphore->mutex);
    // The condition is checked again after each wake-up, as another waiter may have taken the
    // count first.
    semaphore->cv.wait(lock, [semaphore] { return semaphore->count > 0; });
    semaphore->count--;
}

RMstatus RMTryWaitForSemaphore(RMsemaphore semaphore)
{
    if (semaphore == nullptr) return RM_FATALINVALIDPOINTER;
    std::lock_guard<std::mutex> lock(semaphore->mutex);
    if (semaphore->count == 0) return RM_PENDING;
    semaphore->count--;
    return RM_OK;
}

void RMReleaseSemaphore(RMsemaphore semaphore, RMuint32 count)
{
    if (semaphore == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(semaphore->mutex);
        semaphore->count += count;
    }
    // Wakes all waiters because count may admit several: releasing 2 to three waiters lets two
    // through and the third sleeps again.
    semaphore->cv.notify_all();
}
