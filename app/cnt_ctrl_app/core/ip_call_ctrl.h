// IP intercom call states of the room.
#pragma once

#include <cstdint>

// Moves the intercom to ipTalkSt (cntIpTalkStatus) on a request from
// msgSrcType (eMsgSrcType) and tells the panel.
void proc_ip_call_action(uint16_t msgSrcType, uint8_t ipTalkSt);
