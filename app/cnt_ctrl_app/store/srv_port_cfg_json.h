// VLAN, PC-link and RS485 port JSON of the server link.
#pragma once

#include <cstdint>

// RS485 line settings: parity code, baud index, data-bit and stop-bit codes.
struct SerialPortCfgInfo {
    uint8_t verifySerialOddEven;
    uint8_t baudRate;
    uint8_t dataBit;
    uint8_t stopBit;
};

// Fills portInfo from /opt/smp86xx/config/rs485SerialPortCfgJson.
void LoadSerialPortJson(SerialPortCfgInfo* portInfo);
