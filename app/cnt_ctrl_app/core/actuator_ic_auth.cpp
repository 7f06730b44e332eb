// The signed-in user's authentication record, for the device-state reports.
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
