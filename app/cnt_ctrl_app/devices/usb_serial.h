// The USB-serial port: line settings and writes.
#pragma once

#include <cstdint>

// Applies a baud index, parity code, stop bits and data bits to the port,
// opening it when needed. 0, or -1. Not built yet: -1.
int AdjustComPortPara(uint8_t baudRate, uint8_t evenOddBit, uint8_t stopBit, uint8_t dataBit);
// Writes bytes when the port is open. Not built yet: does nothing.
void CntCtrlSendInfoToUsbComPort(const uint8_t* p_dat, uint32_t dat_len);
