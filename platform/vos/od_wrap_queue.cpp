#include <climits>

#include "platform/vos/vos_internal.h"

namespace {

tOdQueueId NextQueueId = 0;  // guarded by gqMutex

// The slot of a queue in use and its semaphore, or nullptr. Slots are taken
// in order and never freed, and an id is drawn only when a slot is taken, so
// a queue's id is its slot's index: no search and no table lock.
tQcb* FindQueue(tOdQueueId qid, tScb** semP)
{
    if (qid >= static_cast<tOdQueueId>(OD_MAX_QUEUES)) return nullptr;
    tQcb* q = &g_osWrap.qcbArray[qid];
    if (q->qUseFlag.load(std::memory_order_acquire) == 0 || q->qid != qid) return nullptr;
    *semP = OdWrap__FindSem(q->semId);
    return *semP != nullptr ? q : nullptr;
}

// Room for one more message at the tail of q: false when memory runs out.
// The caller holds the queue's semMutex.
bool MakeRoom(tQcb* q)
{
    if (q->lastP != nullptr && q->tailIndex < OD_QUEUE_CHUNK_SLOTS) return true;
    tMsgChunk* c = q->spareP;
    if (c != nullptr) {
        q->spareP = nullptr;
    } else {
        c = static_cast<tMsgChunk*>(OdWrap__Alloc(sizeof(tMsgChunk)));
        if (c == nullptr) return false;
    }
    c->nextP = nullptr;
    if (q->lastP == nullptr) {
        q->firstP = c;
        q->headIndex = 0;
    } else {
        q->lastP->nextP = c;
    }
    q->lastP = c;
    q->tailIndex = 0;
    return true;
}

// Takes the oldest message of q; false when q is empty. *spentP is a chunk
// emptied on the way, for the caller to free after unlocking, or nullptr.
// The caller holds the queue's semMutex.
bool TakeOldest(tQcb* q, tOdMsg* msgP, tMsgChunk** spentP)
{
    *spentP = nullptr;
    if (q->firstP == nullptr || (q->firstP == q->lastP && q->headIndex == q->tailIndex)) return false;
    *msgP = q->firstP->msg[q->headIndex++];
    if (q->firstP == q->lastP) {
        // Empty again: the chunk is used from its start.
        if (q->headIndex == q->tailIndex) q->headIndex = q->tailIndex = 0;
        return true;
    }
    if (q->headIndex < OD_QUEUE_CHUNK_SLOTS) return true;
    tMsgChunk* spent = q->firstP;
    q->firstP = spent->nextP;
    q->headIndex = 0;
    if (q->spareP == nullptr) {
        q->spareP = spent;
    } else {
        *spentP = spent;
    }
    return true;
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
    q->busy = true;
    q->firstP = nullptr;
    q->lastP = nullptr;
    q->spareP = nullptr;
    q->headIndex = 0;
    q->tailIndex = 0;
    q->qid = NextQueueId++;
    q->qUseFlag.store(1, std::memory_order_release);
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
    tScb* s = nullptr;
    tQcb* q = FindQueue(qid, &s);
    if (q == nullptr) {
        OdWrap__Print("OdWrap__QueueSend():Queue id is not exist,queueid:0x%x.\n", qid);
        return eOD_RET_FAILURE;
    }
    MutexLock(&s->semMutex);
    if (!MakeRoom(q)) {
        MutexUnlock(&s->semMutex);
        OdWrap__Print("OdWrap__QueueSend():alloc memory fail!.");
        return eOD_RET_FAILURE;
    }
    q->lastP->msg[q->tailIndex++] = msg;
    s->semCount++;
    MutexUnlock(&s->semMutex);
    // Woken after the unlock, the receiver does not block again on semMutex.
    pthread_cond_signal(&s->condVar);
    return eOD_RET_SUCCESS;
}

eOdRet OdWrap__QueueRcv(tOdQueueId qid, int32_t timeout, tOdMsg* msgP)
{
    *msgP = nullptr;
    tScb* s = nullptr;
    tQcb* q = FindQueue(qid, &s);
    if (q == nullptr) {
        OdWrap__Print("OdWrap__QueueRcv():Queue id is not exist,queueid:0x%x.\n", qid);
        return eOD_RET_FAILURE;
    }

    eOdRet rc = OdWrap__SemTakeLocked(s, timeout);
    if (rc == eOD_RET_AGAIN || rc == eOD_RET_TIMEOUT) return rc;
    if (rc != eOD_RET_SUCCESS) {
        OdWrap__Print("OdWrap__QueueRcv(): OdWrap__SemWait() failed while waiting on a semaphore.");
        return rc;
    }

    // The count is the number of queued messages, so a unit taken finds one.
    tMsgChunk* spent = nullptr;
    bool taken = TakeOldest(q, msgP, &spent);
    MutexUnlock(&s->semMutex);
    OdWrap__Free(spent);
    return taken ? eOD_RET_SUCCESS : eOD_RET_FAILURE;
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
