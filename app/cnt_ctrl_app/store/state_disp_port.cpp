// Hot-plug state and EDID of the three display ports.
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/store_state.h"

namespace {
// Guards all three records, and the getter hands it to the guard it returns.
std::mutex g_dispPortMutex;
tDispPortSt CntDispPortSt[eCNT_DISP_PORT_TYPE_MAX];
}  // namespace

StoreGuard<tDispPortSt> sys_state_get_cnt_hdmi_hpd_st(uint8_t dispPort)
{
    // dispPort is unsigned, so one test bounds the index: 2 is the last port served.
    if (dispPort >= eCNT_DISP_PORT_TYPE_MAX) return StoreGuard<tDispPortSt>();
    return StoreGuard<tDispPortSt>(&CntDispPortSt[dispPort], g_dispPortMutex);
}

void sys_state_set_cnt_hdmi_hpd_st(uint8_t dispPort, tDispPortSt portSt)
{
    if (dispPort >= eCNT_DISP_PORT_TYPE_MAX) return;
    std::lock_guard<std::mutex> lock(g_dispPortMutex);
    // Whole-record copy under the lock, so status and EDID bytes change together.
    CntDispPortSt[dispPort] = portSt;
}

void sys_state_reset_cnt_hdmi_hpd_st()
{
    std::lock_guard<std::mutex> lock(g_dispPortMutex);
    memset(CntDispPortSt, 0, sizeof(CntDispPortSt));
}
