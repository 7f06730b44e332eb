#include "app/cnt_ctrl_app/devices/panel_send.h"

// The panel link fills these in; until then nothing is sent.
void CntCtrlSetPanelCfg() {}

void CntCtrlSendPanelAdvCfgToToPanel() {}
