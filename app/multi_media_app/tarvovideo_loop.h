// Network video plug-in: the multicast input and the main loop, one step at
// a time so that tests can drive it pass by pass.
#pragma once

#include <ctime>

#include "app/multi_media_app/tarvovideo.h"

// Program-wide state of the plug-in (one video playback at a time).
extern RMuint32 gRmPendNum;      // RM_PENDING answers in a row of RUAGetBuffer
extern RMuint32 audLostCounter;  // failed reads in a row of the audio output's PTS
extern RMbool isFirstPlay;       // no data datagram taken since the start or a restart
extern time_t curTimeVal;        // newTimeVal at the previous data-gap check (s)
extern time_t newTimeVal;        // time of the latest data datagram (s, monotonic)

// Largest datagram of the broadcast; longer ones are dropped.
constexpr RMint32 TARVO_DGRAM_MAX = 1500;
// Receive buffer: room to notice a datagram longer than TARVO_DGRAM_MAX.
constexpr RMuint32 TARVO_RECV_BUF = 2000;

RMstatus open_multicast(struct RMLibPlayHandle* pHandle);
void close_multicast(struct RMLibPlayHandle* pHandle);
RMstatus basic_action_switch_multicast(struct RMLibPlayHandle* pHandle);
RMstatus insert_and_process_events(struct RMLibPlayHandle* pHandle);
RMstatus process_demux_events(struct RMLibPlayHandle* pHandle, const struct RUAEvent* pEvent);

// Sets the program-wide start state of a run (first play, gap clock).
void tarvovideo_loop_start();
// One datagram of the receive phase (buffer of TARVO_RECV_BUF bytes holding
// length bytes, -1 for a failed receive). Returns 1 when the phase ends, 0
// when it goes on to the command poll, -1 when the loop must end.
int tarvovideo_take_datagram(struct RMLibPlayHandle* pHandle, RMuint8* pData, RMint32 length);
// The send step of a closed buffer; false when the loop ends.
bool tarvovideo_send_step(struct RMLibPlayHandle* pHandle);
// The supervision pass (VCXO, buffering, PTS, recovery rules, events,
// command poll); false when the loop ends.
bool tarvovideo_supervision_pass(struct RMLibPlayHandle* pHandle);
// One outer pass of the loop (metadata, receive phase, send step,
// supervision). False when the loop ends.
bool tarvovideo_loop_pass(struct RMLibPlayHandle* pHandle);
// The loop until it ends, at a real-time priority where the system permits
// (one error line when refused); the thread's scheduling is put back at the
// end. Always RM_OK.
RMstatus tarvovideo_run_loop(struct RMLibPlayHandle* pHandle);
// The clean-up after the loop or a failed set-up, with the run's status;
// frees both workspaces. The result of the run.
RMstatus tarvovideo_cleanup(struct RMLibPlayHandle* pHandle, RMstatus status);
