#include "app/cnt_ctrl_app/server/publishers.h"

// Not built yet: nothing is published.
void PubDevIcAuthReq(uint8_t type, uint8_t msgLen, const uint8_t* dataP)
{
    (void)type;
    (void)msgLen;
    (void)dataP;
}

// Not built yet: nothing is published.
void PubDevIpTalkReqToServer(uint8_t reqCmd)
{
    (void)reqCmd;
}
