#include <vector>

#include "platform/vos/vos_internal.h"

namespace {

// Timer block. Blocks move between the free list and the active list and
// are never given back to the system.
struct OS_TMB {
    OS_TMB* next_tmb;
    uint32_t xtime;  // ms after the expiry of the block before it in the active list
    uint32_t itime;  // reload period; 0 for one-shot
    tVosTimerFunc func;
    void* arg;
    tVosQid qid;
    uint16_t index;  // position in TmbIndex, the low half of the id
    uint16_t gen;    // changes each time the block is freed, never 0
    bool armed;
};

struct TmbConfig {
    uint32_t initial;
    uint32_t increment;
    uint32_t max;    // 0: no limit
    uint32_t alloc;  // blocks allocated so far
};

constexpr uint32_t TIMER_PASS_MS = 50;
constexpr uint32_t TIMER_MAX_ELAPSED_MS = 5000;
constexpr uint32_t TIMER_ARM_LAG_MAX_MS = 500;
// The id keeps 16 bits for the block index.
constexpr uint32_t TIMER_MAX_BLOCKS = 0x10000;

pthread_mutex_t TimerMutex = PTHREAD_MUTEX_INITIALIZER;
// All below are guarded by TimerMutex.
OS_TMB* os_interval_tmbs = nullptr;  // active list, delta-coded through xtime
OS_TMB* VosFree_tmbs = nullptr;      // free list head
OS_TMB* os_last_tmbs = nullptr;      // free list tail
uint32_t last_time = 0;              // clock at the latest pass
TmbConfig tmb_config = {300, 50, 0, 0};
std::vector<OS_TMB*> TmbIndex;  // block by index

std::atomic<tVosTimerClock> TimerClock{nullptr};

uint32_t TimerNow()
{
    tVosTimerClock clock = TimerClock.load();
    return clock != nullptr ? clock() : OdWrap__GetUpTime().low;
}

tVosTmId TmbId(const OS_TMB* b)
{
    return (static_cast<uint32_t>(b->gen) << 16) | b->index;
}

// Gets more blocks into the (empty) free list. 0 on success.
int alloc_tmbs()
{
    uint32_t count = tmb_config.alloc == 0 ? tmb_config.initial : tmb_config.increment;
    if (tmb_config.max != 0 && tmb_config.max - tmb_config.alloc < count) {
        count = tmb_config.max - tmb_config.alloc;
    }
    if (TIMER_MAX_BLOCKS - tmb_config.alloc < count) count = TIMER_MAX_BLOCKS - tmb_config.alloc;
    if (count == 0) return -1;

    OS_TMB* blocks = static_cast<OS_TMB*>(OdWrap__Alloc(count * sizeof(OS_TMB)));
    if (blocks == nullptr) return -1;
    TmbIndex.reserve(tmb_config.alloc + count);
    for (uint32_t i = 0; i < count; i++) {
        OS_TMB* b = &blocks[i];
        *b = OS_TMB{};
        b->next_tmb = i + 1 < count ? &blocks[i + 1] : nullptr;
        b->index = static_cast<uint16_t>(tmb_config.alloc + i);
        b->gen = 1;
        TmbIndex.push_back(b);
    }
    VosFree_tmbs = &blocks[0];
    os_last_tmbs = &blocks[count - 1];
    tmb_config.alloc += count;
    return 0;
}

// Appends a block to the free list tail, so it is the last to be reused.
void free_tmb(OS_TMB* b)
{
    b->armed = false;
    b->gen = static_cast<uint16_t>(b->gen == 0xFFFF ? 1 : b->gen + 1);
    b->next_tmb = nullptr;
    if (os_last_tmbs == nullptr) {
        VosFree_tmbs = b;
    } else {
        os_last_tmbs->next_tmb = b;
    }
    os_last_tmbs = b;
}

// Inserts into the active list after every block that runs out at the same
// time or earlier, so timers due together run in arming order.
void insert_tmb(OS_TMB* b)
{
    OS_TMB** link = &os_interval_tmbs;
    while (*link != nullptr && b->xtime >= (*link)->xtime) {
        b->xtime -= (*link)->xtime;
        link = &(*link)->next_tmb;
    }
    b->next_tmb = *link;
    if (b->next_tmb != nullptr) b->next_tmb->xtime -= b->xtime;
    *link = b;
    b->armed = true;
}

}  // namespace

uint32_t VosTimerTaskInit()
{
    MutexLock(&TimerMutex);
    int rc = VosFree_tmbs != nullptr ? 0 : alloc_tmbs();
    MutexUnlock(&TimerMutex);
    return rc == 0 ? 0 : VOS_TIMER_POOL_FAILED;
}

uint32_t VosEventTimer(uint32_t ticks, tVosTmId* tmid, tVosTimerFunc func, void* arg, tVosQid qid, uint32_t ttype)
{
    MutexLock(&TimerMutex);
    if (VosFree_tmbs == nullptr && alloc_tmbs() != 0) {
        MutexUnlock(&TimerMutex);
        return VOS_TIMER_NO_BLOCK;
    }
    OS_TMB* b = VosFree_tmbs;
    VosFree_tmbs = b->next_tmb;
    if (VosFree_tmbs == nullptr) os_last_tmbs = nullptr;

    b->func = func;
    b->arg = arg;
    b->qid = qid;
    b->xtime = ticks;
    b->next_tmb = nullptr;
    if (tmid != nullptr) *tmid = TmbId(b);

    // The next pass subtracts the time since the latest pass; add it here.
    uint32_t now = TimerNow();
    uint32_t lag = now - last_time;
    b->xtime += (now < last_time || lag > TIMER_ARM_LAG_MAX_MS) ? TIMER_ARM_LAG_MAX_MS : lag;

    // A queue-posting timer is always one-shot; a period of 0 would run
    // again within the same pass, so it is one-shot too.
    b->itime = (ttype != VOS_TIMER_ONE_SHOT && func != nullptr) ? ticks : 0;

    insert_tmb(b);
    MutexUnlock(&TimerMutex);
    return 0;
}

uint32_t VosStopTime(tVosTmId tmid)
{
    uint32_t rc = VOS_TIMER_NOT_ARMED;
    MutexLock(&TimerMutex);
    uint32_t index = tmid & 0xFFFFu;
    OS_TMB* b = index < TmbIndex.size() ? TmbIndex[index] : nullptr;
    if (b != nullptr && b->armed && TmbId(b) == tmid) {
        OS_TMB** link = &os_interval_tmbs;
        while (*link != nullptr && *link != b) link = &(*link)->next_tmb;
        if (*link == b) {
            *link = b->next_tmb;
            // Later timers keep their expiry.
            if (b->next_tmb != nullptr) b->next_tmb->xtime += b->xtime;
            free_tmb(b);
            rc = 0;
        }
    }
    MutexUnlock(&TimerMutex);
    return rc;
}

void os_timer_set_clock(tVosTimerClock clock)
{
    TimerClock.store(clock);
}

void os_timer_start()
{
    MutexLock(&TimerMutex);
    last_time = TimerNow();
    MutexUnlock(&TimerMutex);
}

void os_timer_pass()
{
    os_timer_pass_at(TimerNow());
}

uint32_t os_timer_pass_mark(uint32_t prevMark, uint32_t now)
{
    const uint32_t behind = now - prevMark;
    // A clock behind the mark (or less than a pass past it) counts one pass.
    if (behind > 0x7FFFFFFFu || behind < TIMER_PASS_MS) return prevMark + TIMER_PASS_MS;
    return prevMark + behind / TIMER_PASS_MS * TIMER_PASS_MS;
}

void os_timer_pass_at(uint32_t now)
{
    MutexLock(&TimerMutex);
    uint32_t elapsed = now < last_time ? TIMER_PASS_MS : now - last_time;
    if (elapsed > TIMER_MAX_ELAPSED_MS) elapsed = TIMER_MAX_ELAPSED_MS;
    last_time = now;

    while (os_interval_tmbs != nullptr) {
        OS_TMB* b = os_interval_tmbs;
        if (elapsed < b->xtime) {
            b->xtime -= elapsed;
            break;
        }
        elapsed -= b->xtime;
        os_interval_tmbs = b->next_tmb;
        if (b->func != nullptr) {
            b->func(b->arg);
        } else {
            VosTxQueue(b->qid, b->arg);  // a failed post is dropped
        }
        if (b->itime != 0) {
            // Next expiry one period after this pass: the rest of elapsed
            // is taken off again as the walk goes on.
            b->xtime = b->itime + elapsed;
            insert_tmb(b);
        } else {
            free_tmb(b);
        }
    }
    MutexUnlock(&TimerMutex);
}

uint32_t os_timer_pool_size()
{
    MutexLock(&TimerMutex);
    uint32_t n = tmb_config.alloc;
    MutexUnlock(&TimerMutex);
    return n;
}

void* os_timer_task(void* arg)
{
    (void)arg;
    os_timer_start();
    MutexLock(&TimerMutex);
    uint32_t mark = last_time;
    MutexUnlock(&TimerMutex);
    // Passes keep to a 50 ms grid from the start: a late wake-up delays one
    // pass, not all later ones and the periodic timers armed after them.
    for (;;) {
        const uint32_t due = mark + TIMER_PASS_MS;
        for (int32_t ahead; (ahead = static_cast<int32_t>(due - TimerNow())) > 0;) {
            VosSleep(static_cast<uint32_t>(ahead));
        }
        mark = os_timer_pass_mark(mark, TimerNow());
        os_timer_pass_at(mark);
    }
    return nullptr;
}
