// The media processor's handles and the broadcast now playing: shared by the
// board code, which sets up the handles, and the player.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "app/cnt_ctrl_app/store/media_app_options.h"
#include "platform/media_sdk/media_sdk.h"

typedef enum {
    TARVO_MEDIA_IS_PLAY_NONE = 0,
    TARVO_MEDIA_IS_PLAY_VIDEO = 1,
    TARVO_MEDIA_IS_PLAY_AUDIO = 2,
} eMediaPlayStatus;

// A player context. The SDK instance comes first: the board reaches the
// system block's pins through it.
typedef struct {
    struct RUA* pRUA;
    struct DCC* pDCC;
    struct RMFPHandle* pHandle;
    RMfile fileHandle;
    struct RMFPOptions pOptions;  // the framework options, held in the context
    struct AppOptions AppOptions;

    // Command and status state.
    RMuint32 availableCommandsMask;
    struct RMFPPlaybackStatus current_status;
    RMbool iframing;
    RMbool quit;

    // Display: shared by the templates and their run copies.
    struct dh_context* dh_info;
    struct rmoutput_hwlib* pHWLib;
    struct rmoutput_display_options* display_opt;
    struct rmoutput_display_config* display_conf;
    struct rmoutput_debug_context* pDebug;
    RMuint32 ActiveScalers;  // 1 video scaler, 2 OSD scaler
    RMuint32 ScalersOperationsMask;
    RMbool osd_opened;
    RMbool OSDAvailable;

    struct RMFPStreamType stream_type;
    RMbool playback_started;
    RMbool EOS;
    RMbool video_scaler_options_applied;

    // What the framework reported about the stream.
    struct RMFPStreamMetadata metadata;
    struct RMFPStreamMetadata defaults_metadata;
    struct RMFPStreamProperties stream_properties;
    struct RMFPPAT current_pat;
    struct RMFPPATEntry current_pat_entries[RMFP_MAX_PAT_PROGRAMS];
    struct RMFPPMT current_pmt;
    struct RMFPPMTEntry current_pmt_entries[RMFP_MAX_PMT_STREAMS];

    // Progress timers (SDK microseconds).
    RMint32 LastProgress;
    RMuint64 LastUnknownProgressTime;
    RMuint64 StartOfProgressTime;
    RMuint32 dir_count;

    RMbool ReceivedCECStandby;

    // External text subtitles added from the console, and their style.
    RMuint32 ext_subs_count;
    RMint32 subs_font_size;
    RMint32 subs_y_position;
    RMint32 subs_delay_ms;
    RMbool subs_utf8;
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

// Never NULL. Unlocked: tasks that share the record use the copy-out and
// set functions of brd_session_info.h.
stream_descr_info_t* GetBrdSessionInfo();
