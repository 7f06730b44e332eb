#include <sched.h>

#include <climits>
#include <mutex>

#include "platform/vos/vos_internal.h"

std::atomic<tOdSemId> SleepSemId{0xFFFFFFFFu};

namespace {

std::once_flag SleepSemOnce;

// Creates SleepSemId on first use, so VosSleep also works for code that runs
// before VosInit (tests of other modules).
eOdRet SleepSemCreate()
{
    static eOdRet result = eOD_RET_FAILURE;
    std::call_once(SleepSemOnce, [] {
        tOdSemId id = 0;
        result = OdWrap__SemCreate(0, &id);
        if (result == eOD_RET_SUCCESS) SleepSemId.store(id);
    });
    return result;
}

uint32_t VosInitOnce()
{
    OdWrap__Init();
    OdWrapTrace(0, 0xFFFFFFFFu, "SVCInit.\n");

    eOdRet rc = SleepSemCreate();
    if (rc != eOD_RET_SUCCESS) {
        OdWrapLog(eOD_LL_MAJOR, "vos_init(): OdWrap__SemCreate() failed for SleepSemId: E%d.\n", static_cast<int>(rc));
    }

    uint32_t trc = VosTimerTaskInit();
    if (trc != 0) return trc;
    tVosTid tid = 0;
    return VosNewTask(os_timer_task, nullptr, eOD_PRIO_HIGH, 2048, &tid);
}

}  // namespace

uint32_t VosInit()
{
    static std::once_flag once;
    static uint32_t result = 0;
    std::call_once(once, [] { result = VosInitOnce(); });
    return result;
}

uint32_t VosSleep(uint32_t ms)
{
    if (ms == 0) {
        sched_yield();
        return 0;
    }
    SleepSemCreate();
    int32_t t = ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
    eOdRet rc = OdWrap__SemWait(SleepSemId.load(), t);
    if (rc != eOD_RET_TIMEOUT) {
        OdWrapLog(eOD_LL_CRITICAL, "vossleep(): OdWrap__SemWait() failed for SleepSemId: E%d\n", static_cast<int>(rc));
    }
    return 0;
}
