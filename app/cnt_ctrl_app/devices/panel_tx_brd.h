// Broadcast titles to the panel.
#pragma once

#include <cstdint>

// Length a broadcast title is sent with: names over 32 bytes are cut to 32,
// or to 33 when the first 32 hold an odd number of single-byte characters
// (a GB2312 pair is not split).
uint8_t PanelBrdNameLen(uint8_t nameLen, const char* nameP);
// 0x23: session id and session name (LCD).
void CntCtrlSendBrdSessionCmd(uint16_t sessId, uint8_t nameLen, const char* nameP);
// 0x26: programme (file) name (LCD).
void CntCtrlSendBrdContentCmd(uint8_t nameLen, const char* nameP);
// 0x23 and 0x26 for the broadcast now playing, or with empty names (LCD).
void CntCtrlSendBrdInfoToPanel();
