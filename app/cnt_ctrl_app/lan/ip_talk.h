// IP intercom: panel microphone frames to the peer, the peer's frames to the
// panel's speaker, and the prompt sounds played frame by frame to the panel.
#pragma once

#include <cstdint>

// One intercom datagram: the 16-byte audio frame header and a 32-byte CELT frame.
constexpr uint32_t IP_TALK_DATAGRAM_LEN = 48;
constexpr uint32_t IP_TALK_HEADER_LEN = 16;
constexpr uint32_t IP_TALK_FRAME_LEN = 32;

// A panel audio frame (called by the panel receive task): sent to the peer
// while talking or listening, answered with a prompt frame otherwise.
void SendIpTalkDataToPeer(const uint8_t* data, uint32_t len);
// The intercom receive task: while talking, frames of the peer go to the panel.
void* CntIpTalkRcvTask(void* argP);
// Restart of the prompts (called by the manager).
void ResetRingFile();
void ResetMicAlarmFile();
void ResetClassOverAlarmFile();
// Reads the four prompt files, once per process (the task does it at start).
void LoadIpTalkPromptFiles();
// One pass of the receive task's loop (tests drive it). Outside a call the
// pass ends once the call state becomes talking (or after a minute).
void IpTalkRcvStep();
