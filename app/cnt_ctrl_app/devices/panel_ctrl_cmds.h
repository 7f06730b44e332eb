// Centre to panel commands.
#pragma once

// Audio-processor settings, environment values and the alarm action to the
// panel. Not built yet: do nothing.
void CntCtrlSendDspCfgToPanel();
void CntCtrlSendEvnParaToPanel();
void CntCtrlSendAlarmActToPanel();
