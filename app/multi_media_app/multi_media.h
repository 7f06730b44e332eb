// Broadcast A/V player: player control, the broadcast receiver and the SDK hooks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "app/cnt_ctrl_app/store/media_ctrl_info.h"
#include "platform/media_sdk/media_sdk.h"
#include "platform/vos/vos.h"

typedef enum {
    eAV_OP_RET_SUCCESS = 0,
    eAV_OP_RET_FAILURE = 1,
    eAV_OP_RET_PARTIAL_SUCCESS = 2,
    eAV_OP_RET_INVALID_ARG = 3,
    eAV_OP_RET_NO_RESOURCE = 4,
    eAV_OP_RET_TIMEOUT = 5,
    eAV_OP_RET_AGAIN = 6,
} eAvOpRet;

// Request to the broadcast receiver, heap-allocated by the sender.
typedef struct {
    uint16_t msgSrc;
    uint16_t msgType;
    uint16_t length;
    uint8_t ndResponse;
    uint32_t addr;  // multicast group, network byte order
    uint16_t port;  // host order
    uint16_t SesID;
    uint8_t SessionType;
    uint8_t StreamType;
    char taskName[128];  // GB2312, zero-terminated
} tBrdReceiverMsg;

// The broadcast receiver queue; VOS_INVALID_QID until the receiver has started.
extern std::atomic<tVosQid> BrdReceiverQid;

// Builds the video and audio player contexts and the display output; sets
// the system clock from the board on success. 0, 1 (an SDK step failed) or
// 4 (no memory).
eAvOpRet InitTarvoMediaPlayCrtlInfo();
// Start a player on a multicast group (dotted text, under 16 characters) and
// port: 0 when it started or the same kind already plays; 1 otherwise, and
// then nothing plays.
eAvOpRet OpenTarvoVideo(const char* ipAddr, uint16_t udpPort);
eAvOpRet OpenTarvoAudio(const char* ipAddr, uint16_t udpPort);
// Quit the named kind of player and wait for its task to end: 0 when the
// Quit completed (or the task had ended), 1 when it failed or another kind
// (or none) plays.
eAvOpRet CloseTarvoVideo();
eAvOpRet CloseTarvoAudio();
// True when no player task runs.
eOsBool TarvoPlayerIsQuit();
eMediaPlayStatus GetTarvoMediaPlayStatus();
// Releases the display, DCC, the SDK instance and the contexts.
void RelTarvoMediaResource();

int BrdReceiverModuleInit();
// 0 when queued (the receiver frees the message), -1 otherwise (the caller frees it).
int SendMsgToBrdReceiver(tBrdReceiverMsg* msg);
