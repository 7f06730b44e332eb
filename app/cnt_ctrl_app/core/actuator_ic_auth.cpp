// The signed-in user's authentication record; its card number goes to the
// store for the device-state reports.
#include <cstring>

#include "app/cnt_ctrl_app/core/actuators.h"

icReadCtrlInfo* GetIcAuthInfo()
{
    icReadCtrlInfo& info = cnt_mgmr().gIcCardCtrlInfo;
    if (info.authSt != eAUTH_STATUS_SUCC) return nullptr;
    size_t len = strnlen(info.icId, sizeof info.icId);
    if (len == 0) return nullptr;
    return &info;
}

void ic_auth_info_publish()
{
    const icReadCtrlInfo* info = GetIcAuthInfo();
    if (info == nullptr) {
        sys_state_set_ic_auth_card_id(nullptr, 0);
        return;
    }
    sys_state_set_ic_auth_card_id(info->icId, sizeof info->icId);
}

void ic_auth_info_clear()
{
    cnt_mgmr().gIcCardCtrlInfo = icReadCtrlInfo{};
    ic_auth_info_publish();
}
