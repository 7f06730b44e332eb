// RF devices to the panel: control maps, names and time calibration.
#pragma once

#include <cstdint>

// Most bytes of RF time calibration one 0x32 command carries.
constexpr uint32_t PANEL_RF_TIME_CAL_MAX = 98;

// 0x20 with the 32 bytes given (new protocol).
void CntCtrlSendSpecialRfDevCtrl(const uint8_t* rf_dev_ctrl);
// 0x20 with the current local-action bytes (new protocol).
void CntCtrlSendPanelRfDevCtrl();
// 0x30, the RF control map as the panel should show it (new protocol, LCD).
void CntCtrlSendOrigRfDevCtrl();
// The 32 bytes 0x30 carries (bytes 2..31: 0 offline, 0xC0 online while the
// server is offline, else the stored control byte).
void CntCtrlBuildOrigRfDevCtrl(uint8_t map[32]);
// 0x27, one RF device name, at most 16 bytes (LCD).
void CntCtrlSendRfDevNameCmd(uint8_t devId, uint32_t nameLen, const char* nameP, uint32_t devType);
// 0x27 for RF devices 2..31 with their stored names (LCD).
void CntCtrlSendRfDevNameMapConfig();
// 0x47 / 0x49 / 0x4A: air-mode, brightness and channel names, at most 32
// bytes (LCD).
void CntCtrlSendAirModeNameCmd(uint8_t idx, uint32_t nameLen, const char* nameP);
void CntCtrlSendBrightnessNameCmd(uint8_t idx, uint32_t nameLen, const char* nameP);
void CntCtrlSendChannelNameCmd(uint8_t idx, uint32_t nameLen, const char* nameP);
// Names 1..4 of each kind, converted to GB2312 (LCD).
void CntCtrlSendAirModeNameMapConfig();
// 0x32, RF time calibration (new protocol; at most PANEL_RF_TIME_CAL_MAX
// bytes, longer sends nothing).
void CntCtrlSendTimeCalToPanel(const uint8_t* rf_dev_time_cal, uint32_t len);
