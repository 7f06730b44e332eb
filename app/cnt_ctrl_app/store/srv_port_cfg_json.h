// VLAN, PC-link and RS485 port JSON of the server link: the parts the store's
// start-up needs (the RS485 settings reader and the side-file load).
#pragma once

#include <json-c/json.h>

#include <cstdint>

// RS485 line settings: parity code, baud index, data-bit and stop-bit codes.
struct SerialPortCfgInfo {
    uint8_t verifySerialOddEven;
    uint8_t baudRate;
    uint8_t dataBit;
    uint8_t stopBit;
};

// The RS485 side file: the "serialPort" object as text, or "null".
#define RS485_SERIAL_PORT_JSON_FILE "/opt/smp86xx/config/rs485SerialPortCfgJson"

// Reads the entries of "config" into portInfo (a later entry overwrites an
// earlier one; an incomplete entry ends the read and changes nothing); 0, or -1.
int ParseDevSerialPortJson(json_object* obj, SerialPortCfgInfo* portInfo);

// Fills portInfo from the RS485 side file.
void LoadSerialPortJson(SerialPortCfgInfo* portInfo);
