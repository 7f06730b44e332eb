// Projector and HDBaseT serial port commands.
#pragma once

#include <cstdint>

// Sends a command slot (count byte, then the bytes) to the first projector.
// Not built yet: does nothing.
void CntCtrlSendCmdToPrj(const uint8_t* slot);
// HDBaseT splitter command. Not built yet: does nothing.
void SendCmdToHdbtSpliter(int a, int b, int c);
// HDBaseT projector power command. Not built yet: does nothing.
void CntCtrlSendHdbtPwrOnOffCmd(int prj, int on);
// Sets a port up for the electric wall clock: raw, 19200 baud, 8 data bits,
// 1 stop bit, no parity. 0, or -1.
int CntCtrlInitEleClockSerial(int fd);
// Opens the projector port when it is not open. Not built yet: -1.
int CntCtrlInitPrjSerialPara();
// Applies the first projector's stored speed and parity. Not built yet: does
// nothing.
void AdjustLocalPrjPara();
