// Settings messages to the control panel and the configuration push.
#pragma once

#include <cstdint>

// Sends the panel the room description (panel command 0x01; new protocol).
void CntCtrlSetPanelCfg();
// Sends the panel its advanced settings (panel command 0x38; LCD).
void CntCtrlSendPanelAdvCfgToToPanel();
// The 35 data bytes of 0x38.
void CntCtrlBuildPanelAdvCfg(uint8_t data[35]);
// The whole configuration push, after the panel's first type report in the
// new protocol or when the panel asks for it.
void DevPanelConfigSetting();
