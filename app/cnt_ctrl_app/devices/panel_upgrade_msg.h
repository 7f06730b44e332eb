// Requests to the panel upgrade task.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "platform/vos/vos.h"

// The upgrade task's queue; VOS_INVALID_QID until that task has started.
extern std::atomic<tVosQid> PanelUpgradeQid;

// Posts a request (source eMSG_SRC_TYPE_SERIAL, a copy of `length` bytes of
// data) to the upgrade task. 0, or -1 when the message cannot be allocated
// or posted (also while the upgrade task has no queue), after printing the
// error.
int SendMsgToPanelUpgrade(uint16_t type, const void* data, uint32_t length);
