#include "platform/vos/vos_internal.h"

eOdRet MutexCreate(pthread_mutex_t* mutexP)
{
    if (mutexP == nullptr || pthread_mutex_init(mutexP, nullptr) != 0) {
        OdWrap__Print("MutexCreate(): pthread_mutex_init() failed.");
        return eOD_RET_FAILURE;
    }
    return eOD_RET_SUCCESS;
}

eOdRet MutexLock(pthread_mutex_t* mutexP)
{
    if (mutexP == nullptr || pthread_mutex_lock(mutexP) != 0) {
        OdWrapLog(eOD_LL_CRITICAL, "MutexLock(): pthread_mutex_lock() failed.\n");
    }
    return eOD_RET_SUCCESS;
}

eOdRet MutexUnlock(pthread_mutex_t* mutexP)
{
    if (mutexP == nullptr || pthread_mutex_unlock(mutexP) != 0) {
        OdWrapLog(eOD_LL_CRITICAL, "MutexUnlock(): pthread_mutex_unlock() failed.\n");
    }
    return eOD_RET_SUCCESS;
}
