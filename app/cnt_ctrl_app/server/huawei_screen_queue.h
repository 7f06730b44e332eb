// Requests to the Huawei-screen task on its queue.
#pragma once

#include <cstdint>

typedef enum {
    eHUAWEI_SCREEN_MSG_TYPE_CLOSE = 0,
    eHUAWEI_SCREEN_MSG_TYPE_OPEN = 1,
    eHUAWEI_SCREEN_MSG_TYPE_SWITCH_CHNL = 5,
} eHuaWeiScreenMsgType;

// Posts a screen message. Not built yet: posts nothing, -1.
int SendMsgToHuaWeiScreen(uint16_t type, uint16_t src, const void* data, uint32_t length);
