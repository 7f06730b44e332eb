// Reports to the server and the linked PC over the LAN.
#pragma once

#include "platform/vos/vos.h"

// The LAN power-off frame. Not built yet: does nothing.
void SendPowerOffCmd();
// A request to the linked PC (2: shut down). Not built yet: does nothing.
void SendInfoTolinkagePc(int cmd);

// The device status report to the server. Not built yet: does nothing.
void SendStatusUpdate();
// Keep-alive to the server. Not built yet: does nothing.
void SendKeeAlive();

// Heartbeat to the linked PC, every tick. Not built yet: does nothing.
void LinkagePcHbTimerProc();
// The linked PC answers its heartbeat. Not built yet: false.
eOsBool IsLinkPcOnLine();

// Command-79 reports of the recorder settings and of the air-mode names.
// Not built yet: send nothing.
void ReportCommCfgForRecToServer();
void ReportCommCfgForAirModelToServer();
