// Reports to the server and the linked PC over the LAN: the power-off notice
// and the linked PC's heartbeat.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/state_links.h"
#include "platform/vos/vos.h"

// Multicasts the power-off notice to 231.10.5.84:7806.
void SendPowerOffCmd();
// One heartbeat (command 240) with the command byte cmd (2: shut down) to
// the linked PC, port 8206; nothing while the PC link is off or has no address.
void SendInfoTolinkagePc(int cmd);

// Take nothing and do nothing; their callers keep them.
void SendStatusUpdate();
void SendKeeAlive();

// Heartbeat to the linked PC; the manager's tick calls it every tick. The
// PC goes offline (message 75) at the seventh heartbeat after its last answer.
void LinkagePcHbTimerProc();
// The PC's answer: the first four payload bytes hold the magic id.
void ProcLinkPcHeartbeatAnswer(const uint8_t* payload);

// Forwarders of the room procedures to the publishers.
void SendIcIdAuthReq(const uint8_t* p_data, uint8_t data_len, uint8_t type);
void CntReportIpTalkReq(uint8_t reqCmd);
