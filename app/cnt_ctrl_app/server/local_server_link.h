// Local link: notices to the open-API service.
#pragma once

#include <atomic>
#include <cstdint>

// Set to 1 by the local server on every accepted connection of the open-API
// service; read and cleared by the one-second tick, which then sends the
// connect-time snapshot.
extern std::atomic<uint8_t> gLocalServerConnetcCntStateSendFlag;

// Tells the open-API service the class-over time left. Not built yet: does
// nothing.
void CntCtrlSendClassOverTipsTimeNotifyToLocalServer(uint8_t classOverTime);
