// Microphone charging stand on USB: the messages the box sends it and the
// handler of the frames it sends.
#pragma once

#include <cstdint>

#include "platform/vos/vos.h"

// Keep-alive ('9') with the system state (0 or 1) and the first 32 bytes of
// the room description, when the stand is present. Every tick.
void SendKeepAliveToChargeStub(uint8_t sysState);
// Frames one payload ([N][command][data]) and sends it in one transfer. A
// null or 256-byte payload sends nothing; a frame over 64 bytes is refused
// with an error line; an absent stand drops it.
void CntSendDataToChargeStub(const uint8_t* p_dat, uint32_t dat_len);

// Handler of the panel frames that arrive over the stand's USB link.
typedef eOsBool (*tDevMsgProcCb)(const uint8_t* p_msg, uint32_t pkg_len);
// Registers the frame handler (the panel link registers process_msg).
void SetDevMsgProcCallBack(tDevMsgProcCb cbFun);
// The lock settings ('I': lock delay, feedback suppression) and the
// microphone equaliser ('P': the valid bands, or one default band), sent
// when the stand asks and when the settings change.
void SendLockCfgToMicChargeStub();
void SendDspEqCfgToMicChargeStub();
