// The broadcast receiver task: one start message per session, the player kept
// open while the session is current, the forward sockets of the relay.
#pragma once

#include <netinet/in.h>

#include <atomic>

#include "app/multi_media_app/multi_media.h"

extern tVosTid BrdRecevierTaskId;

// Forward sockets (0 when none) and their destinations: set up by the
// receiver before it opens a player, closed after the player has ended.
extern std::atomic<int> video_fwd_socket;
extern sockaddr_in video_fwd_addr;
extern std::atomic<int> fwd_socket;
extern sockaddr_in fwd_addr;

void* BrdRecevierTask(void* argP);

// Handles one message taken from the queue (null: a failed receive), then
// sends the stop report: the body of one turn of the task.
void BrdReceiverProcMsg(tBrdReceiverMsg* msg);

// Player ends counted as quick (open failed, or ended within a second)
// before the receiver waits BRD_REOPEN_BACKOFF_MS between reopens.
constexpr int BRD_QUICK_ENDS_BEFORE_BACKOFF = 3;
constexpr int BRD_REOPEN_BACKOFF_MS = 1000;
