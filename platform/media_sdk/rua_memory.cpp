// The chip's DRAM as host memory, DMA buffer pools over it, module events and
// data handed to the decoder modules.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "platform/media_sdk/demux_internal.h"
#include "platform/media_sdk/rua.h"
#include "platform/media_sdk/sdk_internal.h"

// A pool's buffers and their state: busy[i] belongs to buffers[i] and is guarded by mutex, and cv
// is signalled when buffers become free. The vectors are not resized after make_pool, so a
// buffer's start address stays fixed and serves to identify it. The bytes live in the vectors;
// area is only the recorded address, 0 for a pool without one.
struct RUABufferPool {
    std::mutex mutex;
    std::condition_variable cv;
    RMuint32 area = 0;
    RMuint32 moduleId = 0;
    RMuint32 bufferSize = 0;
    std::vector<std::vector<RMuint8>> buffers;
    std::vector<bool> busy;
};

namespace {

// A process-wide DRAM model: areas by address.
struct Dram {
    std::mutex mutex;
    std::map<RMuint32, RMuint32> areas;  // address -> size
    // Starts above 0, which RUAMalloc needs as its failure value.
    RMuint32 next = 0x10000000;
};

Dram& dram()
{
    // Allocated once and not deleted, so it remains usable by threads still running while static
    // objects are destroyed at exit.
    static Dram* d = new Dram;
    return *d;
}

// Events that are set, as (module, mask) pairs.
struct Events {
    std::mutex mutex;
    std::condition_variable cv;
    std::set<std::pair<RMuint32, RMuint32>> set;
};

Events& events()
{
    static Events* e = new Events;
    return *e;
}

// 64 MiB, the limit for all buffers of one pool together.
const RMuint32 kMaxPoolBytes = 64u << 20;

RMstatus make_pool(RMuint32 area, RMuint32 moduleId, RMuint32 count, RMuint32 log2, struct RUABufferPool** ppPool)
{
    // The product is formed in 64 bits: 4096 buffers of 2^20 bytes are 4 GiB, which would wrap to
    // 0 in 32 bits and pass. With 2^20-byte buffers 64 are accepted and 65 refused. The limit on
    // log2 is tested first so that the shift stays in range.
    if (log2 > 24 || count == 0 || (static_cast<uint64_t>(count) << log2) > kMaxPoolBytes) return RM_INVALID_PARAMETER;
    RUABufferPool* p = new (std::nothrow) RUABufferPool;
    if (p == nullptr) return RM_FATALOUTOFMEMORY;
    p->area = area;
    p->moduleId = moduleId;
    p->bufferSize = 1u << log2;
    p->buffers.assign(count, std::vector<RMuint8>(p->bufferSize));
    p->busy.assign(count, false);
    *ppPool = p;
    return RM_OK;
}

}  // namespace

// Hands out addresses from a counter that only moves forward, so a freed address is not given out
// again by going back. Both controllers, 0 and 1, draw from the same range.
RMuint32 RUAMalloc(struct RUA* pRua, RMuint32 dramIndex, RMuint32 /*dramType*/, RMuint32 size)
{
    sdk::trace("RUAMalloc", std::to_string(size));
    if (pRua == nullptr || size == 0 || dramIndex > 1 || sdk::fault("RUAMalloc") != RM_OK) return 0;
    Dram& d = dram();
    std::lock_guard<std::mutex> lock(d.mutex);
    RMuint32 addr = d.next;
    // Rounded up to whole 4096-byte steps, which keeps each address aligned: 5000 bytes advance
    // the counter by 8192.
    d.next += (size + 0xFFFu) & ~0xFFFu;
    // The size asked for is recorded, not the rounded one; RUAOpenPoolWithRUAArea checks against
    // it.
    d.areas[addr] = size;
    return addr;
}

// An unknown address, 0 included, is ignored. A pool opened on the area keeps working, since its
// buffers have their own storage.
void RUAFree(struct RUA* /*pRua*/, RMuint32 area)
{
    sdk::trace("RUAFree");
    Dram& d = dram();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.areas.erase(area);
}

RMstatus RUAOpenPool(struct RUA* pRua, RMuint32 moduleId, RMuint32 bufferCount, RMuint32 log2BufferSize,
                     RMuint32 /*direction*/, struct RUABufferPool** ppPool)
{
    if (pRua == nullptr || ppPool == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("RUAOpenPool");
    if (st != RM_OK) return st;
    return make_pool(0, moduleId, bufferCount, log2BufferSize, ppPool);
}

RMstatus RUAOpenPoolWithRUAArea(struct RUA* pRua, RMuint32 area, RMuint32 areaSize, RMuint32 moduleId,
                                RMuint32 log2BufferSize, RMuint32 /*direction*/, struct RUABufferPool** ppPool)
{
    if (pRua == nullptr || ppPool == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("RUAOpenPoolWithRUAArea");
    if (st != RM_OK) return st;
    {
        Dram& d = dram();
        std::lock_guard<std::mutex> lock(d.mutex);
        // Only the start address of an allocation is found, not one inside it. The pool may use
        // less than the whole area.
        auto it = d.areas.find(area);
        if (it == d.areas.end() || it->second < areaSize) return RM_INVALID_PARAMETER;
    }
    // Tested here as well as in make_pool, because the shift in the next call happens first and is
    // undefined from 32 up.
    if (log2BufferSize > 24) return RM_INVALID_PARAMETER;
    // The count is rounded down: 100000 bytes with 2^15-byte buffers give 3, leaving 1696 unused.
    // An area smaller than one buffer gives 0, which make_pool refuses.
    return make_pool(area, moduleId, areaSize >> log2BufferSize, log2BufferSize, ppPool);
}

RMuint32 RUAPoolGetRUAArea(struct RUABufferPool* pPool)
{
    return pPool != nullptr ? pPool->area : 0;
}

RMuint32 RUAPoolBufferSize(struct RUABufferPool* pPool)
{
    return pPool != nullptr ? pPool->bufferSize : 0;
}

// A snapshot: other threads may take or release buffers as soon as the lock is gone.
RMuint32 RUAGetAvailableBufferCount(struct RUABufferPool* pPool)
{
    if (pPool == nullptr) return 0;
    std::lock_guard<std::mutex> lock(pPool->mutex);
    return static_cast<RMuint32>(std::count(pPool->busy.begin(), pPool->busy.end(), false));
}

// Frees the buffers with the pool, so no pointer from RUAGetBuffer may be used afterwards and no
// thread may still be waiting in it. The DRAM area is not freed; that takes RUAFree.
RMstatus RUAClosePool(struct RUABufferPool* pPool)
{
    if (pPool == nullptr) return RM_FATALINVALIDPOINTER;
    delete pPool;
    return RM_OK;
}

// Takes the free buffer with the lowest index, waiting for one if necessary. With a timeout of 0
// it just looks once. The contents are not cleared, so data from an earlier use may still be
// there.
RMstatus RUAGetBuffer(struct RUABufferPool* pPool, RMuint8** ppBuffer, RMuint32 timeoutUs)
{
    if (pPool == nullptr || ppBuffer == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("RUAGetBuffer");
    if (st != RM_OK) return st;
    std::unique_lock<std::mutex> lock(pPool->mutex);
    auto free_index = [pPool]() -> int {
        for (size_t i = 0; i < pPool->busy.size(); ++i) {
            if (!pPool->busy[i]) return static_cast<int>(i);
        }
        return -1;
    };
    pPool->cv.wait_for(lock, std::chrono::microseconds(timeoutUs), [&] { return free_index() >= 0; });
    // Searched again because the wait may have ended by timeout. The lock is held from here until
    // the buffer is marked busy, so two threads cannot get the same one.
    int i = free_index();
    if (i < 0) return RM_PENDING;
    pPool->busy[i] = true;
    *ppBuffer = pPool->buffers[i].data();
    return RM_OK;
}

// The buffer is found by its start address, so a pointer advanced into the data is refused, as is
// a buffer that is already free.
RMstatus RUAReleaseBuffer(struct RUABufferPool* pPool, RMuint8* pBuffer)
{
    if (pPool == nullptr || pBuffer == nullptr) return RM_FATALINVALIDPOINTER;
    {
        std::lock_guard<std::mutex> lock(pPool->mutex);
        size_t i = 0;
        while (i < pPool->buffers.size() && pPool->buffers[i].data() != pBuffer) ++i;
        if (i == pPool->buffers.size() || !pPool->busy[i]) return RM_INVALID_PARAMETER;
        pPool->busy[i] = false;
    }
    // Signalled after the lock is released, so that a woken thread does not at once block on the
    // mutex.
    pPool->cv.notify_all();
    return RM_OK;
}

// Takes back buffers still in use: their old pointers stay readable, but the same memory can be
// handed to the next caller, so earlier holders must have finished with it.
RMstatus RUAResetPool(struct RUABufferPool* pPool)
{
    if (pPool == nullptr) return RM_FATALINVALIDPOINTER;
    {
        std::lock_guard<std::mutex> lock(pPool->mutex);
        pPool->busy.assign(pPool->busy.size(), false);
    }
    pPool->cv.notify_all();
    return RM_OK;
}

// An event stays set until it is cleared; raising it twice leaves a single entry. All waiters are
// woken because each may be waiting for a different event.
void sdk::raise_event(RMuint32 moduleId, RMuint32 mask)
{
    Events& e = events();
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.set.insert({moduleId, mask});
    }
    e.cv.notify_all();
}

void sdk::clear_event(RMuint32 moduleId, RMuint32 mask)
{
    Events& e = events();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.set.erase({moduleId, mask});
}

RMstatus RUASetEvent(struct RUA* pRua, const struct RUAEvent* pEvent)
{
    if (pRua == nullptr || pEvent == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::raise_event(pEvent->ModuleID, pEvent->Mask);
    return RM_OK;
}

// Removes the exact pair of module and mask. Needed after a successful wait, which leaves the
// event set.
RMstatus RUAResetEvent(struct RUA* pRua, const struct RUAEvent* pEvent)
{
    if (pRua == nullptr || pEvent == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("RUAResetEvent");
    if (st != RM_OK) return st;
    Events& e = events();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.set.erase({pEvent->ModuleID, pEvent->Mask});
    return RM_OK;
}

// Returns the lowest index among the events that are set. The event is not consumed, so without
// RUAResetEvent the next wait returns at once.
RMstatus RUAWaitForMultipleEvents(struct RUA* pRua, const struct RUAEvent* pEvents, RMuint32 count, RMuint32 timeoutUs,
                                  RMuint32* pIndex)
{
    if (pRua == nullptr || (pEvents == nullptr && count > 0)) return RM_FATALINVALIDPOINTER;
    Events& e = events();
    std::unique_lock<std::mutex> lock(e.mutex);
    // count is no valid index and so means nothing found. With count 0 the call simply lasts the
    // timeout and returns RM_PENDING.
    RMuint32 found = count;
    auto any = [&] {
        for (RMuint32 i = 0; i < count; ++i) {
            // The mask is compared as a whole, not bit by bit: an event raised with 0x20000 is not
            // found by a wait for 0x20001.
            if (e.set.count({pEvents[i].ModuleID, pEvents[i].Mask}) != 0) {
                found = i;
                return true;
            }
        }
        return false;
    };
    e.cv.wait_for(lock, std::chrono::microseconds(timeoutUs), any);
    if (found == count) return RM_PENDING;
    if (pIndex != nullptr) *pIndex = found;
    return RM_OK;
}

// The pool serves only for the size limit here; the buffer remains busy until the caller releases
// it.
RMstatus RUASendData(struct RUA* pRua, RMuint32 moduleId, struct RUABufferPool* pPool, RMuint8* pData, RMuint32 size,
                     const void* /*pInfo*/, RMuint32 /*infoSize*/)
{
    if (pRua == nullptr || pPool == nullptr || pData == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("RUASendData");
    if (st != RM_OK) return st;
    if (size > pPool->bufferSize) return RM_INVALID_PARAMETER;
    // Checked before counting, so a refused send leaves the totals alone and the same buffer can
    // be offered again.
    if (sdk::fifo_full(moduleId)) return RM_PENDING;
    sdk::count_sent(moduleId, size);
    DCCDemuxTask* task = sdk::demux_task_for(moduleId);
    // A module with a demultiplexer task passes the data on to it, and the task's status becomes
    // the result; for other modules counting the bytes is all that happens.
    if (task != nullptr) return sdk::demux_send_held(task, pData, size);
    return RM_OK;
}
