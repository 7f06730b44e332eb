/*
 * Keeps the server's online flag, address mode and address in three separate atomics, so threads
 * need no lock, but values read one after another may come from different moments.
 */
#include "app/cnt_ctrl_app/store/dev_online.h"

#include <atomic>

#include "app/cnt_ctrl_app/store/state_record.h"

namespace {
std::atomic<uint32_t> srvIsOnline{eOS_FALSE};
std::atomic<uint32_t> server_ip_mode{0};
std::atomic<uint32_t> server_ip{0};
}  // namespace

eOsBool IsDevOnLine()
{
    return srvIsOnline.load() != 0 ? eOS_TRUE : eOS_FALSE;
}

void SetDevOnLineFlag(eOsBool flag)
{
    srvIsOnline.store(flag != eOS_FALSE ? eOS_TRUE : eOS_FALSE);
    // A fixed address survives going offline.
    if (server_ip_mode.load() != 0) return;
    if (flag == eOS_FALSE || sys_state_get_connect_for_sniffer_flag() != eOS_FALSE) server_ip.store(0);
}

uint32_t GetSrvSearchMode()
{
    return server_ip_mode.load();
}

void SetSrvSearchMode(uint32_t mode)
{
    server_ip_mode.store(mode);
}

uint32_t GetLanServerIp()
{
    return server_ip.load();
}

void SetLanServerIp(uint32_t ipNet)
{
    server_ip.store(ipNet);
}

bool AdoptLanServerIp(uint32_t candidate)
{
    uint32_t none = 0;
    // Test and store are one atomic step, so when two threads offer an address at once, only the
    // first is taken.
    return server_ip.compare_exchange_strong(none, candidate);
}
