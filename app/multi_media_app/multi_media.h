// Broadcast A/V player: player contexts, the broadcast receiver and the SDK hooks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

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

typedef enum {
    TARVO_MEDIA_IS_PLAY_NONE = 0,
    TARVO_MEDIA_IS_PLAY_VIDEO = 1,
    TARVO_MEDIA_IS_PLAY_AUDIO = 2,
} eMediaPlayStatus;

// A player context; the SDK instance comes first.
typedef struct {
    struct RUA* pRUA;
} multi_media_contex_type;

typedef struct {
    eMediaPlayStatus ePlayCtrlStatus;
    RMbool mdNoExit;
    multi_media_contex_type* pMainVideoContext;
    multi_media_contex_type* pMainAudioContext;
    multi_media_contex_type* pRunMainVideoContext;
    multi_media_contex_type* pRunMainAudioContext;
    // Board access, set up by InitSigmaFirstInfo.
    struct ruai2c_device i2cDevice;   // I2C bus 0
    struct ruai2c_device i2cDevice1;  // I2C bus 1
    pthread_mutex_t hardMutex;        // the processor's pin registers
    struct llad* pllad;
    struct gbus* pgbus;
} tArvoMediaPlayCtrlInfo;

extern tArvoMediaPlayCtrlInfo gTarvoMediaPlayCtrlInfo;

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

// The broadcast now playing (all zero when none).
typedef struct {
    uint16_t type;
    uint16_t sessId;
    uint16_t fileIdx;
    uint8_t playState;
    char sessName[128];
    char fileName[128];
} stream_descr_info_t;
typedef stream_descr_info_t stream_descr_info;

// The broadcast receiver queue; VOS_INVALID_QID until the receiver has started.
extern std::atomic<tVosQid> BrdReceiverQid;

eAvOpRet InitTarvoMediaPlayCrtlInfo();
int BrdReceiverModuleInit();
// 0 when queued (the receiver frees the message), -1 otherwise (the caller frees it).
int SendMsgToBrdReceiver(tBrdReceiverMsg* msg);
// Never NULL.
stream_descr_info_t* GetBrdSessionInfo();

// Memory hook taken by the SDK libraries.
extern "C" void* RMMemset(void* buffer, int32_t fill, size_t length);
