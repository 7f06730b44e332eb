// The intercom call in the runtime state: its state, peer and port, and the
// wait of a task that has nothing to do until a call is talking.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/cnt_ctrl_app/store/state_internal.h"
#include "app/cnt_ctrl_app/store/state_record.h"

namespace {

std::atomic<uint32_t> gIpTalkSt{0};
std::atomic<uint16_t> gIpTalkPort{0};
std::atomic<uint32_t> gIpTalkIp{0};
// A change of the state is made under the mutex, so a waiter that found the
// old state is asleep on the condition before the change can signal it.
std::mutex gIpTalkStMutex;
std::condition_variable gIpTalkStChanged;

void store_ip_talk_st(uint32_t v)
{
    {
        std::lock_guard<std::mutex> lock(gIpTalkStMutex);
        gIpTalkSt.store(v);
    }
    gIpTalkStChanged.notify_all();
}

}  // namespace

void state_ip_talk_clear()
{
    store_ip_talk_st(eCNT_IP_TALK_ST_IDLE);
    gIpTalkPort.store(0);
    gIpTalkIp.store(0);
}

void sys_state_set_cnt_ip_talk_st(cntIpTalkStatus v)
{
    store_ip_talk_st(static_cast<uint32_t>(v));
}

cntIpTalkStatus sys_state_get_cnt_ip_talk_st()
{
    return static_cast<cntIpTalkStatus>(gIpTalkSt.load());
}

bool sys_state_wait_cnt_ip_talk_st(cntIpTalkStatus v, uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(gIpTalkStMutex);
    return gIpTalkStChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [v] { return gIpTalkSt.load() == static_cast<uint32_t>(v); });
}

void sys_state_set_cnt_ip_talk_port(uint16_t v)
{
    gIpTalkPort.store(v);
}

uint16_t sys_state_get_cnt_ip_talk_port()
{
    return gIpTalkPort.load();
}

void sys_state_set_cnt_ip_talk_ip(uint32_t v)
{
    gIpTalkIp.store(v);
}

uint32_t sys_state_get_cnt_ip_talk_ip()
{
    return gIpTalkIp.load();
}
