#include <cstring>

#include "platform/vos/vos_internal.h"

eOdRet OdWrap__TaskCreate(tOdTaskEntry entryPoint, void* arg, uint32_t prio, uint32_t stackSize, tOdTaskId* taskIdP)
{
    eOdRet rc = eOD_RET_FAILURE;
    MutexLock(&g_osWrap.gtMutex);
    do {
        if (g_osWrap.numOfTasks >= OD_MAX_TASKS) {
            OdWrap__Print("OdWrap__TaskCreate(): Reached maximum task limit. %d \n", g_osWrap.numOfTasks);
            break;
        }
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) {
            OdWrap__Print("OdWrap__TaskCreate(): pthread_attr_init() failed.");
            break;
        }
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        // A size below the library's minimum is refused; the thread then
        // gets the default stack.
        pthread_attr_setstacksize(&attr, stackSize);

        // Recorded only: no policy is chosen, so threads run under the
        // default time-sharing policy of their creator.
        int schedParam = 0;
        switch (prio) {
        case eOD_PRIO_HIGH:
            schedParam = 3;
            break;
        case eOD_PRIO_MEDIUM:
            schedParam = 2;
            break;
        case eOD_PRIO_LOW:
            schedParam = 1;
            break;
        default:
            OdWrapLog(eOD_LL_CRITICAL, "OdWrap__TaskCreate(): Invalid priority: P%d.\n", static_cast<int>(prio));
            break;
        }

        pthread_t tid;
        if (pthread_create(&tid, &attr, entryPoint, arg) != 0) {
            OdWrap__Print("OdWrap__TaskCreate(): pthread_create() failed.");
            pthread_attr_destroy(&attr);
            break;
        }
        pthread_attr_destroy(&attr);

        tTcb* t = &g_osWrap.tcbArray[g_osWrap.numOfTasks];
        t->busy = true;
        t->taskId = tid;
        t->stackSize = stackSize;
        t->schedParam = schedParam;
        g_osWrap.numOfTasks++;
        *taskIdP = tid;
        rc = eOD_RET_SUCCESS;
    } while (false);
    MutexUnlock(&g_osWrap.gtMutex);
    return rc;
}

eOdRet OdWrap__TaskDelete(tOdTaskId tid)
{
    MutexLock(&g_osWrap.gtMutex);
    int n = g_osWrap.numOfTasks;
    int i = 0;
    while (i < n && !pthread_equal(g_osWrap.tcbArray[i].taskId, tid)) i++;
    if (i == n) {
        MutexUnlock(&g_osWrap.gtMutex);
        OdWrap__Print("OdWrap__TaskDelete():taskid is not exist,taskid:0x%x.\n", static_cast<unsigned>(tid));
        return eOD_RET_SUCCESS;
    }
    for (; i < n - 1; i++) g_osWrap.tcbArray[i] = g_osWrap.tcbArray[i + 1];
    memset(&g_osWrap.tcbArray[n - 1], 0, sizeof(tTcb));
    g_osWrap.numOfTasks--;
    MutexUnlock(&g_osWrap.gtMutex);
    return eOD_RET_SUCCESS;
}

eOdRet VosNewTask(tOdTaskEntry entryPoint, void* arg, uint32_t prio, uint32_t stackSize, tVosTid* taskIdP)
{
    tVosTid tid = 0;
    eOdRet rc =
        entryPoint == nullptr ? eOD_RET_INVALID_ARG : OdWrap__TaskCreate(entryPoint, arg, prio, stackSize, &tid);
    if (taskIdP != nullptr) *taskIdP = rc == eOD_RET_SUCCESS ? tid : 0;
    return rc;
}

uint32_t VosDelTask(tVosTid tid)
{
    OdWrap__TaskDelete(tid);
    return 0;
}
