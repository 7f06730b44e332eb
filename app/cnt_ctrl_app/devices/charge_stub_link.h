// Microphone charging stand on USB.
#pragma once

#include <cstdint>

// Keep-alive to the stand with the system state (0 or 1), every tick. Not
// built yet: does nothing.
void SendKeepAliveToChargeStub(uint8_t sysState);
