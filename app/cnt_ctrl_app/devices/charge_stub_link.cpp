#include "app/cnt_ctrl_app/devices/charge_stub_link.h"

void SendKeepAliveToChargeStub(uint8_t sysState)
{
    (void)sysState;
}

void CntSendDataToChargeStub(const uint8_t* p_dat, uint32_t dat_len)
{
    (void)p_dat;
    (void)dat_len;
}

void SetDevMsgProcCallBack(tDevMsgProcCb cbFun)
{
    (void)cbFun;
}

void SendLockCfgToMicChargeStub() {}

void SendDspEqCfgToMicChargeStub() {}
