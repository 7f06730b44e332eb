// Transparent serial transmission: the server's bytes to the RS485 line of
// the USB-serial port and what the equipment answers back to the manager.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/devices/usb_serial.h"
#include "app/cnt_ctrl_app/store/srv_port_cfg_json.h"
#include "app/cnt_ctrl_app/store/transparent_cmd.h"

uint8_t get_third_rf_dev_cfg_enable();
void set_third_rf_dev_cfg_enable(uint8_t able);
uint8_t get_rs485_Serial_cfg_enable();
void set_rs485_Serial_cfg_enable(uint8_t able);
// Both switches on.
uint8_t get_transparent_transmission_enable();

// A copy of the line settings in use: parity code, baud index, data bits,
// stop bits.
SerialPortCfgInfo get_rs485_serial_port_cfg();
// Takes the codes of the server's settings: data bits 0 -> 7, 1 -> 8; stop
// bits 0 -> 1, 1 and 2 -> 2. Other codes keep the settings in use.
void set_rs485_serial_port_cfg(const SerialPortCfgInfo* dataP);

// The last command of the server (a response carries its id and index).
void SetTransparentTransmissionCmd(const tTransparentTransmissionCmd* transCmdP);
uint8_t GetTransparentTransmissionId();
uint32_t GetTransparentTransmissionResIndex();
// Writes a command's bytes to the line with the stored line settings. 0, or
// -1 (switch off, port closed, len over 256).
int TransparentTransmissionCmdToSerial(const tTransparentTransmissionCmd* transCmdP);

// One step of the receiver on the USB-serial receive task: bytes are gathered
// (at most 256) until a second of silence, then posted to the manager as one
// response.
void TransparentTransmissionRcvStep(const tUsbSerialRcvIo& io);
// The step's halves: bytes read are gathered (what passes 256 is dropped), and
// a second of silence posts what was gathered, if anything.
void TransparentTransmissionGather(const uint8_t* data, uint32_t n);
void TransparentTransmissionQuiet();
