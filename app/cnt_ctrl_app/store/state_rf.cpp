// RF device arrays of the runtime state record and the online mask.
#include <atomic>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/state_internal.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"

namespace {

// One lock for the five arrays, so that one holder may use several of them.
struct tRfDevArrays {
    // The arrays share one index, the device id 0..31, so the same position in each belongs to the
    // same device.
    tRfDevByteArray rf_dev_status;
    tRfDevByteArray rf_dev_ctrl;
    tRfDevByteArray lastRfValidCmd;
    tRfDevByteArray curRfDevLocalAct;
    tRfDevByteArray lastRfCurtainSt;
};

std::mutex g_rfMutex;
tRfDevArrays g_rf;
// One bit per device id, kept outside g_rfMutex: the mask is a single atomic word, so reading it
// does not wait for a holder of the arrays.
std::atomic<uint32_t> g_rfDevOnlineStatus{0};

StoreGuard<tRfDevByteArray> rf_guard(tRfDevByteArray& arr)
{
    return StoreGuard<tRfDevByteArray>(&arr, g_rfMutex);
}

// Locks g_rfMutex itself, as rf_set does. A std::mutex must not be locked twice by one thread, so
// neither may be called with the lock held. An id of 32 or more reads 0, the same as a stored
// zero.
uint8_t rf_get(const tRfDevByteArray& arr, uint8_t devId)
{
    if (devId >= CNT_RF_DEV_MAX) return 0;
    std::lock_guard<std::mutex> lock(g_rfMutex);
    return arr[devId];
}

void rf_set(tRfDevByteArray& arr, uint8_t devId, uint8_t v)
{
    if (devId >= CNT_RF_DEV_MAX) return;
    std::lock_guard<std::mutex> lock(g_rfMutex);
    arr[devId] = v;
}

}  // namespace

void state_rf_clear()
{
    {
        // The mask is cleared after this lock is released, so a reader may briefly see empty
        // arrays beside the old online bits.
        std::lock_guard<std::mutex> lock(g_rfMutex);
        memset(&g_rf, 0, sizeof(g_rf));
    }
    g_rfDevOnlineStatus.store(0);
}

StoreGuard<tRfDevByteArray> sys_state_get_rf_dev_status()
{
    return rf_guard(g_rf.rf_dev_status);
}

StoreGuard<tRfDevByteArray> sys_state_get_rf_dev_ctrl()
{
    return rf_guard(g_rf.rf_dev_ctrl);
}

StoreGuard<tRfDevByteArray> sys_state_get_rf_dev_last_valid_ctrl()
{
    return rf_guard(g_rf.lastRfValidCmd);
}

StoreGuard<tRfDevByteArray> sys_state_get_rf_dev_cur_local_act()
{
    return rf_guard(g_rf.curRfDevLocalAct);
}

StoreGuard<tRfDevByteArray> sys_state_get_rf_curtain_last_cmd()
{
    return rf_guard(g_rf.lastRfCurtainSt);
}

uint8_t sys_state_get_special_rf_dev_status(uint8_t devid)
{
    return rf_get(g_rf.rf_dev_status, devid);
}

uint8_t sys_state_get_special_rf_dev_ctrl(uint8_t devid)
{
    return rf_get(g_rf.rf_dev_ctrl, devid);
}

void sys_state_set_rf_dev_status(uint8_t devId, uint8_t state)
{
    rf_set(g_rf.rf_dev_status, devId, state);
}

void sys_state_set_rf_dev_cur_local_act(uint8_t devId, uint8_t rfcmd)
{
    rf_set(g_rf.curRfDevLocalAct, devId, rfcmd);
}

uint32_t sys_state_get_rf_dev_online_status()
{
    return g_rfDevOnlineStatus.load();
}

void sys_state_set_rf_dev_online_status(uint8_t rf_dev_id, uint32_t status)
{
    // Must come before the shift, because shifting a 32-bit value by 32 or more is undefined.
    // Device 5 gives the bit 0x20.
    if (rf_dev_id >= CNT_RF_DEV_MAX) return;
    uint32_t bit = 1u << rf_dev_id;
    if (status != 0) {
        // An atomic OR, so that two threads marking different devices do not lose one of the bits,
        // as a separate load and store could.
        g_rfDevOnlineStatus.fetch_or(bit);
    } else {
        g_rfDevOnlineStatus.fetch_and(~bit);
    }
}

// Replaces the bits of all 32 devices at once, including those set one by one before.
void sys_state_set_rf_dev_online_mask(uint32_t mask)
{
    g_rfDevOnlineStatus.store(mask);
}

// Rebuilds the local actions from the control bytes. The device names must be loaded first,
// because the curtain test reads the type from that table.
void sys_state_init_rf_dev_cur_local_act()
{
    // Ask the other records first: no call out while the RF lock is held.
    bool usedForLcd[CNT_RF_DEV_MAX];
    bool isCurtain[CNT_RF_DEV_MAX];
    for (uint8_t i = 0; i < CNT_RF_DEV_MAX; ++i) {
        usedForLcd[i] = isRfIdUsedToCtrlLcd(i) != 0;
        isCurtain[i] = sys_state_get_rf_dev_type(i) == RF_DEV_TYPE_CURTAIN;
    }

    std::lock_guard<std::mutex> lock(g_rfMutex);
    memset(g_rf.curRfDevLocalAct, 0, sizeof(g_rf.curRfDevLocalAct));
    memset(g_rf.lastRfCurtainSt, 0, sizeof(g_rf.lastRfCurtainSt));
    for (uint8_t i = 0; i < CNT_RF_DEV_MAX; ++i) {
        uint8_t c = g_rf.rf_dev_ctrl[i];
        uint8_t top = c & 0xC0;
        // With both top bits clear, they are set in the control byte and the local action stays 0:
        // 0x05 becomes 0xC5.
        if (top == 0) {
            g_rf.rf_dev_ctrl[i] = static_cast<uint8_t>(c | 0xC0);
            continue;
        }
        if (top == 0xC0 || usedForLcd[i]) continue;
        // Reached with top bits 0x40 or 0x80. A control byte of 0x85 is copied as it is, while for
        // a curtain the low half is replaced, giving 0x8A.
        g_rf.curRfDevLocalAct[i] = isCurtain[i] ? static_cast<uint8_t>((c & 0xF0) | 0x0A) : c;
    }
    // Comes after the loop so that device 0 gets this fixed value whatever its control byte was.
    g_rf.curRfDevLocalAct[0] = 0xC8;
}
