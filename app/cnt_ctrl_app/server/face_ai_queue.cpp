#include "app/cnt_ctrl_app/server/face_ai_queue.h"

int SendMsgToFaceAiMgmt(uint16_t type, const void* data, uint32_t length)
{
    (void)type;
    (void)data;
    (void)length;
    return -1;
}
