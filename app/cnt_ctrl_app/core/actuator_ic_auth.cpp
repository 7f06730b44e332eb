// The signed-in user's authentication record, for the device-state reports.
// The manager task alone writes it, under g_ic_auth_lock; other tasks read a
// copy of the card number under the same lock.
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/core/actuators.h"

namespace {
std::mutex g_ic_auth_lock;
}  // namespace

icReadCtrlInfo* GetIcAuthInfo()
{
    icReadCtrlInfo& info = cnt_mgmr().gIcCardCtrlInfo;
    if (info.authSt != eAUTH_STATUS_SUCC) return nullptr;
    size_t len = strnlen(info.icId, sizeof info.icId);
    if (len == 0) return nullptr;
    return &info;
}

void ic_auth_clear()
{
    std::lock_guard<std::mutex> lock(g_ic_auth_lock);
    cnt_mgmr().gIcCardCtrlInfo = icReadCtrlInfo{};
}

bool ic_auth_copy_card_id(char* cardId, size_t len)
{
    if (cardId == nullptr || len == 0) return false;
    std::lock_guard<std::mutex> lock(g_ic_auth_lock);
    const icReadCtrlInfo* info = GetIcAuthInfo();
    if (info == nullptr) return false;
    size_t n = strnlen(info->icId, sizeof info->icId);
    if (n >= len) n = len - 1;
    memcpy(cardId, info->icId, n);
    cardId[n] = '\0';
    return true;
}
