#include "app/cnt_ctrl_app/devices/charge_stub_link.h"

void SendKeepAliveToChargeStub(uint8_t sysState)
{
    (void)sysState;
}
