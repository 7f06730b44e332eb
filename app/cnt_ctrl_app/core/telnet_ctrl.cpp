#include "app/cnt_ctrl_app/core/telnet_ctrl.h"

// Not built yet: does nothing.
void ProcCntTelnetReq(uint8_t cmd)
{
    (void)cmd;
}
