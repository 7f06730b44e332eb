// Requests to the Huawei-screen task on its queue.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/vos/vos.h"

// Message types 2-4 (the timer's) are in store/huawei_screen_cfg.h.
typedef enum {
    eHUAWEI_SCREEN_MSG_TYPE_CLOSE = 0,
    eHUAWEI_SCREEN_MSG_TYPE_OPEN = 1,
    eHUAWEI_SCREEN_MSG_TYPE_SWITCH_CHNL = 5,
} eHuaWeiScreenMsgType;

// The task's queue; VOS_INVALID_QID until the module has started.
extern std::atomic<tVosQid> CntHuaWeiScreenCtrlQid;

// Posts a screen message with source src; 0 or -1 (no queue, no memory, post
// failed). A timer message whose type is still queued or running is not
// posted again (0).
int SendMsgToHuaWeiScreen(uint16_t type, uint16_t src, const void* data, uint32_t length);
// The task has handled a message of this type: a timer message of it may be
// posted again.
void HuaWeiScreenMsgDone(uint16_t type);
