// What an RF device's stored command byte says about it.
#pragma once

#include <cstdint>

#include "platform/vos/vos.h"

// Bit 6: the device takes local actions.
eOsBool RfDevCmdSuportLocalAct(uint8_t cmd);
// Bit 3 with a mode in bits 0-2: an air-conditioner mode command.
eOsBool IsValidRfAirModeCmd(uint8_t cmd);
