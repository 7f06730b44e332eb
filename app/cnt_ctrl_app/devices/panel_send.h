// Settings messages to the control panel.
#pragma once

// Sends the panel the room description (panel command 0x01).
void CntCtrlSetPanelCfg();
// Sends the panel its advanced settings (panel command 0x38).
void CntCtrlSendPanelAdvCfgToToPanel();
