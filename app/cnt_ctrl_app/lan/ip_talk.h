// IP intercom and its prompts.
#pragma once

// Restarts the microphone-missing alarm prompt. Not built yet: does nothing.
void ResetMicAlarmFile();

#include <cstdint>

// Intercom audio from the panel to the peer. Not built yet: does nothing.
void SendIpTalkDataToPeer(const uint8_t* data, uint32_t len);
// The IP intercom receive task. Not built yet: returns at once.
void* CntIpTalkRcvTask(void* argP);
