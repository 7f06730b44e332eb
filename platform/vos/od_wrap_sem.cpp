#include <cerrno>
#include <ctime>

#include "platform/vos/vos_internal.h"

namespace {

tOdSemId NextSemId = 0;  // guarded by gsMutex

int InitMonotonicCond(pthread_cond_t* cond)
{
    pthread_condattr_t attr;
    if (pthread_condattr_init(&attr) != 0) return -1;
    int rc = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    if (rc == 0) rc = pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
    return rc == 0 ? 0 : -1;
}

}  // namespace

// Slots are taken in order and never freed, and an id is drawn only when a
// slot is taken, so a semaphore's id is its slot's index: no search and no
// table lock.
tScb* OdWrap__FindSem(tOdSemId semId)
{
    if (semId >= static_cast<tOdSemId>(OD_MAX_SEMS)) return nullptr;
    tScb* s = &g_osWrap.scbArray[semId];
    if (s->smUseFlag.load(std::memory_order_acquire) == 0 || s->semId != semId) return nullptr;
    return s;
}

eOdRet OdWrap__SemCreate(uint16_t initialCount, tOdSemId* semIdP)
{
    MutexLock(&g_osWrap.gsMutex);
    tScb* s = nullptr;
    for (int i = 0; i < OD_MAX_SEMS; i++) {
        if (g_osWrap.scbArray[i].smUseFlag == 0) {
            s = &g_osWrap.scbArray[i];
            break;
        }
    }
    if (s == nullptr) {
        MutexUnlock(&g_osWrap.gsMutex);
        OdWrap__Print("OdWrap__SemCreate(): Reached maximum semaphore limit.");
        return eOD_RET_FAILURE;
    }
    if (MutexCreate(&s->semMutex) != eOD_RET_SUCCESS) {
        MutexUnlock(&g_osWrap.gsMutex);
        OdWrap__Print("OdWrap__SemCreate(): MutexCreate() failed for semaphore.");
        return eOD_RET_FAILURE;
    }
    if (InitMonotonicCond(&s->condVar) != 0) {
        pthread_mutex_destroy(&s->semMutex);
        MutexUnlock(&g_osWrap.gsMutex);
        OdWrap__Print("OdWrap__SemCreate(): pthread_cond_init() failed.");
        return eOD_RET_FAILURE;
    }
    s->busy = true;
    s->semId = NextSemId++;
    s->semCount = initialCount;
    s->smUseFlag.store(1, std::memory_order_release);
    g_osWrap.numOfSems++;
    if (semIdP != nullptr) *semIdP = s->semId;
    MutexUnlock(&g_osWrap.gsMutex);
    return eOD_RET_SUCCESS;
}

eOdRet OdWrap__SemRelease(tOdSemId semId)
{
    tScb* s = OdWrap__FindSem(semId);
    if (s == nullptr) {
        OdWrap__Print("OdWrap__SemRelease(): No such semaphore: S%u.\n", semId);
        return eOD_RET_FAILURE;
    }
    MutexLock(&s->semMutex);
    s->semCount++;
    MutexUnlock(&s->semMutex);
    // Woken after the unlock, the waiter does not block again on semMutex.
    pthread_cond_signal(&s->condVar);
    return eOD_RET_SUCCESS;
}

eOdRet OdWrap__SemWait(tOdSemId semId, int32_t timeout)
{
    tScb* s = OdWrap__FindSem(semId);
    if (s == nullptr) {
        OdWrap__Print("OdWrap__SemWait(): No such semaphore: S%u.\n", semId);
        return eOD_RET_FAILURE;
    }
    eOdRet rc = OdWrap__SemTakeLocked(s, timeout);
    if (rc == eOD_RET_SUCCESS) MutexUnlock(&s->semMutex);
    return rc;
}

eOdRet OdWrap__SemTakeLocked(tScb* s, int32_t timeout)
{
    struct timespec deadline = {};
    if (timeout > 0) {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeout / 1000;
        deadline.tv_nsec += static_cast<long>(timeout % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec++;
            deadline.tv_nsec -= 1000000000L;
        }
    }

    MutexLock(&s->semMutex);
    // A wake-up that finds the count still 0 (spurious, or another waiter
    // took the unit) waits again.
    while (s->semCount <= 0) {
        if (timeout == 0) {
            MutexUnlock(&s->semMutex);
            return eOD_RET_AGAIN;
        }
        int rc = timeout < 0 ? pthread_cond_wait(&s->condVar, &s->semMutex)
                             : pthread_cond_timedwait(&s->condVar, &s->semMutex, &deadline);
        if (rc == ETIMEDOUT) {
            if (s->semCount > 0) break;
            MutexUnlock(&s->semMutex);
            return eOD_RET_TIMEOUT;
        }
        if (rc != 0) {
            MutexUnlock(&s->semMutex);
            OdWrap__Print("OdWrap__SemWait(): pthread_cond_wait() or pthread_cond_timedwait() failed.");
            return eOD_RET_FAILURE;
        }
    }
    s->semCount--;
    return eOD_RET_SUCCESS;
}
