// The charging stand, its microphones and the microphone state filter.
#include <atomic>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/state_internal.h"
#include "app/cnt_ctrl_app/store/store_state.h"

namespace {
// Taken by the single-field setters as well, so that none of them runs in the middle of a copy of
// the whole structure.
std::mutex g_chargeStubMutex;
ChargeStubInfo g_chargeStubSt;
// Kept apart from g_chargeStubSt: storing or resetting the stand's state leaves this flag as it
// is.
std::atomic<uint32_t> g_chargeStubExtF{0};

std::mutex g_micFilterMutex;
MicStShakeFilter gMicStShakeFilterInfo;
}  // namespace

// Replaces the whole state, including the alarm flags and the timeout value. A caller that wants
// to keep those must carry them over in chargStubSt.
void sys_state_set_charge_stub_st(ChargeStubInfo chargStubSt)
{
    std::lock_guard<std::mutex> lock(g_chargeStubMutex);
    g_chargeStubSt = chargStubSt;
}

StoreGuard<ChargeStubInfo> sys_state_get_charge_stub_st()
{
    return StoreGuard<ChargeStubInfo>(&g_chargeStubSt, g_chargeStubMutex);
}

// Zeroing also drops both alarm flags and turns all four microphones to offline.
void sys_state_reset_charge_stub_st()
{
    std::lock_guard<std::mutex> lock(g_chargeStubMutex);
    memset(&g_chargeStubSt, 0, sizeof(g_chargeStubSt));
}

// Restarts only the stand's own count; the timoutVal of each microphone is untouched.
void reset_mic_stub_timeout_val()
{
    std::lock_guard<std::mutex> lock(g_chargeStubMutex);
    g_chargeStubSt.stubTimeoutVal = 0;
}

uint8_t sys_state_get_mic_alarm_flag()
{
    std::lock_guard<std::mutex> lock(g_chargeStubMutex);
    return g_chargeStubSt.micAlarmFlag;
}

void sys_state_set_mic_alarm_flag(uint8_t v)
{
    std::lock_guard<std::mutex> lock(g_chargeStubMutex);
    g_chargeStubSt.micAlarmFlag = v;
}

uint8_t sys_state_get_mic_alarm_act_flag()
{
    std::lock_guard<std::mutex> lock(g_chargeStubMutex);
    return g_chargeStubSt.micAlarmActFlag;
}

void sys_state_set_mic_alarm_act_flag(uint8_t v)
{
    std::lock_guard<std::mutex> lock(g_chargeStubMutex);
    g_chargeStubSt.micAlarmActFlag = v;
}

eOsBool sys_state_get_charge_stub_exist_flag()
{
    return static_cast<eOsBool>(g_chargeStubExtF.load());
}

void sys_state_set_charge_stub_exist_flag(eOsBool v)
{
    g_chargeStubExtF.store(v);
}

StoreGuard<MicStShakeFilter> sys_state_get_mic_shake_filter_info()
{
    return StoreGuard<MicStShakeFilter>(&gMicStShakeFilterInfo, g_micFilterMutex);
}

// Flags, timers and both sets of microphone states are cleared under one lock, so the old states
// never outlast the current ones.
void state_mic_filter_clear()
{
    std::lock_guard<std::mutex> lock(g_micFilterMutex);
    memset(&gMicStShakeFilterInfo, 0, sizeof(gMicStShakeFilterInfo));
}
