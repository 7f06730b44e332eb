// Broadcast A/V player: player contexts, the broadcast receiver and the SDK hooks.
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

eAvOpRet InitTarvoMediaPlayCrtlInfo();
int BrdReceiverModuleInit();
// 0 when queued (the receiver frees the message), -1 otherwise (the caller frees it).
int SendMsgToBrdReceiver(tBrdReceiverMsg* msg);

// Memory hook taken by the SDK libraries.
extern "C" void* RMMemset(void* buffer, int32_t fill, size_t length);
