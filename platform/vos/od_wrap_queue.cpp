#include <climits>

#include "platform/vos/vos_internal.h"

namespace {

tOdQueueId NextQueueId = 0;  // guarded by gqMutex

// The slot of a queue in use, or nullptr; the caller holds gqMutex. Slots are
// taken in order and never freed.
tQcb* FindQueueLocked(tOdQueueId qid)
{
    for (int i = 0; i < OD_MAX_QUEUES; i++) {
        tQcb* q = &g_osWrap.qcbArray[i];
        if (q->qUseFlag == 0) break;
        if (q->qid == qid) return q;
    }
    return nullptr;
}

}  // namespace

eOdRet OdWrap__QueueCreate(tOdQueueId* qidP)
{
    MutexLock(&g_osWrap.gqMutex);
    tQcb* q = nullptr;
    for (int i = 0; i < OD_MAX_QUEUES; i++) {
        if (g_osWrap.qcbArray[i].qUseFlag == 0) {
            q = &g_osWrap.qcbArray[i];
            break;
        }
    }
    if (q == nullptr) {
        MutexUnlock(&g_osWrap.gqMutex);
        OdWrap__Print("OdWrap__QueueCreate(): Reached maximum queue limit.");
        return eOD_RET_FAILURE;
    }
    if (OdWrap__SemCreate(0, &q->semId) != eOD_RET_SUCCESS) {
        MutexUnlock(&g_osWrap.gqMutex);
        OdWrap__Print("OdWrap__QueueCreate(): OdWrap__SemCreate() failed.");
        return eOD_RET_FAILURE;
    }
    if (MutexCreate(&q->qMutex) != eOD_RET_SUCCESS) {
        MutexUnlock(&g_osWrap.gqMutex);
        OdWrap__Print("OdWrap__QueueCreate(): MutexCreate() failed.");
        return eOD_RET_FAILURE;
    }
    q->qUseFlag = 1;
    q->busy = true;
    q->firstP = nullptr;
    q->lastP = nullptr;
    q->qid = NextQueueId++;
    g_osWrap.numOfQueues++;
    *qidP = q->qid;
    MutexUnlock(&g_osWrap.gqMutex);
    return eOD_RET_SUCCESS;
}

eOdRet OdWrap__QueueSend(tOdQueueId qid, tOdMsg msg)
{
    if (msg == nullptr) {
        OdWrap__Print("OdWrap__QueueSend(): Invalid message: NULL.");
        return eOD_RET_INVALID_ARG;
    }
    MutexLock(&g_osWrap.gqMutex);
    tQcb* q = FindQueueLocked(qid);
    if (q == nullptr) {
        MutexUnlock(&g_osWrap.gqMutex);
        OdWrap__Print("OdWrap__QueueSend():Queue id is not exist,queueid:0x%x.\n", qid);
        return eOD_RET_FAILURE;
    }
    tMsgBlock* b = static_cast<tMsgBlock*>(OdWrap__Alloc(sizeof(tMsgBlock)));
    if (b == nullptr) {
        MutexUnlock(&g_osWrap.gqMutex);
        OdWrap__Print("OdWrap__QueueSend():alloc memory fail!.");
        return eOD_RET_FAILURE;
    }
    b->nextP = nullptr;
    b->msg = msg;

    MutexLock(&q->qMutex);
    if (q->lastP == nullptr) {
        q->firstP = b;
    } else {
        q->lastP->nextP = b;
    }
    q->lastP = b;
    OdWrap__SemRelease(q->semId);
    MutexUnlock(&q->qMutex);
    MutexUnlock(&g_osWrap.gqMutex);
    return eOD_RET_SUCCESS;
}

eOdRet OdWrap__QueueRcv(tOdQueueId qid, int32_t timeout, tOdMsg* msgP)
{
    *msgP = nullptr;
    MutexLock(&g_osWrap.gqMutex);
    tQcb* q = FindQueueLocked(qid);
    MutexUnlock(&g_osWrap.gqMutex);
    if (q == nullptr) {
        OdWrap__Print("OdWrap__QueueRcv():Queue id is not exist,queueid:0x%x.\n", qid);
        return eOD_RET_FAILURE;
    }

    eOdRet rc = OdWrap__SemWait(q->semId, timeout);
    if (rc == eOD_RET_AGAIN || rc == eOD_RET_TIMEOUT) return rc;
    if (rc != eOD_RET_SUCCESS) {
        OdWrap__Print("OdWrap__QueueRcv(): OdWrap__SemWait() failed while waiting on a semaphore.");
        return rc;
    }

    // The semaphore counts the queued blocks, so a successful wait finds one.
    MutexLock(&q->qMutex);
    tMsgBlock* b = q->firstP;
    if (b != nullptr) {
        q->firstP = b->nextP;
        if (q->firstP == nullptr) q->lastP = nullptr;
    }
    MutexUnlock(&q->qMutex);
    if (b == nullptr) return eOD_RET_FAILURE;
    *msgP = b->msg;
    OdWrap__Free(b);
    return eOD_RET_SUCCESS;
}

eOdRet VosNewQueue(uint32_t count, uint32_t flags, tVosQid* qid)
{
    // The queue is unbounded; count and flags have no effect.
    (void)count;
    (void)flags;
    if (qid == nullptr) return eOD_RET_INVALID_ARG;
    tVosQid id = VOS_INVALID_QID;
    eOdRet rc = OdWrap__QueueCreate(&id);
    *qid = rc == eOD_RET_SUCCESS ? id : VOS_INVALID_QID;
    return rc;
}

eOdRet VosTxQueue(tVosQid qid, tOdMsg msg)
{
    return OdWrap__QueueSend(qid, msg);
}

eOdRet VosRxQueue(tVosQid qid, uint32_t flags, uint32_t timeout, tOdMsg* msgP)
{
    if (msgP == nullptr) return eOD_RET_INVALID_ARG;
    int32_t t;
    if ((flags & VOS_RX_NO_WAIT) != 0) {
        t = 0;
    } else if (timeout == 0) {
        t = -1;
    } else {
        t = timeout > INT32_MAX ? INT32_MAX : static_cast<int32_t>(timeout);
    }
    return OdWrap__QueueRcv(qid, t, msgP);
}
