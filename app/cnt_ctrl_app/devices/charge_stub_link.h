// Microphone charging stand on USB.
#pragma once

#include <cstdint>

#include "platform/vos/vos.h"

// Keep-alive to the stand with the system state (0 or 1), every tick. Not
// built yet: does nothing.
void SendKeepAliveToChargeStub(uint8_t sysState);
// Frames one payload and sends it to the stand. Not built yet: does nothing.
void CntSendDataToChargeStub(const uint8_t* p_dat, uint32_t dat_len);

// Handler of the panel frames that arrive over the stand's USB link.
typedef eOsBool (*tDevMsgProcCb)(const uint8_t* p_msg, uint32_t pkg_len);
// Registers the frame handler. Not built yet: does nothing.
void SetDevMsgProcCallBack(tDevMsgProcCb cbFun);
// The stand asked for the lock settings / the microphone equaliser settings.
// Not built yet: do nothing.
void SendLockCfgToMicChargeStub();
void SendDspEqCfgToMicChargeStub();
