#include "app/cnt_ctrl_app/server/local_server_link.h"

std::atomic<uint8_t> gLocalServerConnetcCntStateSendFlag{0};

void CntCtrlSendClassOverTipsTimeNotifyToLocalServer(uint8_t classOverTime)
{
    (void)classOverTime;
}
