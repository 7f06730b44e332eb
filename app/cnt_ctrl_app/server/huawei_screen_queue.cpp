#include "app/cnt_ctrl_app/server/huawei_screen_queue.h"

int SendMsgToHuaWeiScreen(uint16_t type, uint16_t src, const void* data, uint32_t length)
{
    (void)type;
    (void)src;
    (void)data;
    (void)length;
    return -1;
}
