// Local link: notices to the open-API service.
#pragma once

#include <atomic>
#include <cstdint>

// Set to 1 by the local server on every accepted connection of the open-API
// service; read and cleared by the one-second tick, which then sends the
// connect-time snapshot.
extern std::atomic<uint8_t> gLocalServerConnetcCntStateSendFlag;

// Sends one JSON message to the connected open-API client as one frame;
// nothing when none is connected or the body is over 32761 bytes.
void SendDataToZEMP(const char* p_data, uint32_t data_len);

// Tells the open-API service the class-over time left (0 cancels the notice).
void CntCtrlSendClassOverTipsTimeNotifyToLocalServer(uint8_t classOverTime);
// Tells the open-API service that a microphone is not on the charging stand
// (flag set) or no longer missing (flag clear), then publishes the stand's
// state.
void CntCtrlSendChargeStubAlarmNotifyToLocalServer(uint8_t flag);
