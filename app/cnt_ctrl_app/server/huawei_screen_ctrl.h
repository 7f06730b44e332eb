// Conference screens that stand in for projectors.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/svc_msg.h"

typedef enum {
    eHUAWEI_SCREEN_CMD_TYPE_CLOSE = 0,
    eHUAWEI_SCREEN_CMD_TYPE_OPEN = 1,
    eHUAWEI_SCREEN_CMD_TYPE_SWITCH_CHNL = 2,
} eHuaWeiScreenCmdType;

// Sends projector command cmd (ePrjCmd) of projector prjId (0 first, 1
// HDBaseT) to the screen that stands in for it (a message to the task).
void proc_huawei_screen_ctrl_http_req(int prjId, int cmd);

// Runs one message of the screen task; messages with short data or an
// unknown screen are dropped with an error line.
void HuaWeiScreenProcMsg(const tSvcMsg* msg);
// Session data and screen states back to zero (module start).
void HuaWeiScreenResetState();
