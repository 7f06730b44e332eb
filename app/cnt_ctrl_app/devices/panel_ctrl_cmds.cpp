#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"

void CntCtrlSendDspCfgToPanel() {}

void CntCtrlSendEvnParaToPanel() {}

void CntCtrlSendAlarmActToPanel() {}
