// Transparent serial transmission: switches and RS485 line settings.
#pragma once

#include <cstdint>

// RS485 line settings: parity code, baud index, data-bit and stop-bit codes.
struct SerialPortCfgInfo {
    uint8_t verifySerialOddEven;
    uint8_t baudRate;
    uint8_t dataBit;
    uint8_t stopBit;
};

void set_third_rf_dev_cfg_enable(uint8_t able);
void set_rs485_Serial_cfg_enable(uint8_t able);
void set_rs485_serial_port_cfg(const SerialPortCfgInfo* dataP);
