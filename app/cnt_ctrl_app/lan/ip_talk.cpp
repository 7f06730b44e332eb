#include "app/cnt_ctrl_app/lan/ip_talk.h"

void ResetMicAlarmFile() {}

void SendIpTalkDataToPeer(const uint8_t* data, uint32_t len)
{
    (void)data;
    (void)len;
}

// Not built yet: the intercom receiver does not run.
void* CntIpTalkRcvTask(void*)
{
    return nullptr;
}
