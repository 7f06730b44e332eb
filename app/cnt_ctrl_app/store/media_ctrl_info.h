// The media processor's handles and the broadcast now playing: shared by the
// board code, which sets up the handles, and the player.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "platform/media_sdk/media_sdk.h"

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

// The media processor instance, created at board start.
extern struct RUA* gpRUAP;

// The board start registers how the system clock is set from the clock chip;
// the player's set-up runs it as its last step. -1 while none is registered.
void SetBoardSysTimeSource(int (*initSysTime)());
int InitSysTimeFromBoard();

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

// Never NULL.
stream_descr_info_t* GetBrdSessionInfo();
