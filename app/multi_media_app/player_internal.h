// Inside the player: the framework profile's callbacks, the HDMI update
// thread, console command handling and the console input helpers.
#pragma once

#include <atomic>

#include "app/multi_media_app/multi_media.h"

// ---- Player control ------------------------------------------------------------------
// The forced-EDID file and HD standard of a configured resolution index.
const char* dft_hdmi_solution_file(int index, bool hdmiAudio);
RMuint32 gVga_solution(int index);

RMstatus init_application_options(struct AppOptions* pAppOptions);
RMstatus OpenCommHandler(multi_media_contex_type* pContext, RMuint32 streamType);
RMstatus RunPlaybackThreading(multi_media_contex_type* pContext, RMfile fileHandle, struct RMFPStreamType* pStreamType,
                              struct RMFPOptions* pOptions);
void* TarvoMultiMediaPlayThread(void* pContext);

// ---- Plug-in mains (application types 96 and 97) ---------------------------------------
RMstatus rmplay_main_tarvovideo(struct RMLibPlayHandle* pHandle);
RMstatus rmplay_main_tarvoaudio(struct RMLibPlayHandle* pHandle);

// ---- HDMI update thread -----------------------------------------------------------------
extern std::atomic<RMuint8> run_hdmi;
extern std::atomic<RMthread> hdmi_thread;
extern std::atomic<RMsemaphore> hdmi_semaphore;

void local_hdmi_update_loop(void* pContext);
// Starts the thread on the context (run_hdmi, semaphore, thread); false when
// it could not be started (then nothing is left behind).
bool start_hdmi_update_thread(multi_media_contex_type* pContext);
// Clears run_hdmi, waits for the thread and deletes the semaphore.
void stop_hdmi_update_thread(bool announce);

// ---- Playback callbacks ---------------------------------------------------------------------
RMstatus open_dmapool_handler(void* pContext, struct RMFPDMAPoolProfile* pProfile, struct RUABufferPool** ppDMAPool);
RMstatus close_dmapool_handler(void* pContext, struct RUABufferPool* pDMAPool);
RMstatus open_bdspu_decoder(void* pContext, void* pDecoder);
RMstatus close_bdspu_decoder(void* pContext, void* pDecoder);
RMstatus send_bdspu_decoder(void* pContext, void* pDecoder, RMuint8* pData, RMuint32 size);
RMstatus flush_bdspu_decoder(void* pContext, void* pDecoder);
RMstatus notify_pat(void* pContext, struct RMFPPAT* pPAT);
RMstatus notify_pmt(void* pContext, struct RMFPPMT* pPMT);
RMstatus notify_stream_metadata(void* pContext, struct RMFPStreamMetadata* pStreamMetadata);
RMstatus notify_current_streams_properties(void* pContext, struct RMFPStreamProperties* pStreamProperties);
RMstatus notify_available_commands(void* pContext, RMuint32 mask);
RMstatus notify_playback_status(void* pContext, struct RMFPPlaybackStatus* pStatus);
RMstatus notify_playback_start(void* pContext);
RMstatus notify_progress(void* pContext, struct RMFPProgress* pProgress, RMbool* pAbort);
RMstatus notify_playback_eos(void* pContext);

// ---- Printing helpers -------------------------------------------------------------------------
void show_available_commands(multi_media_contex_type* pContext);
void print_stream_metadata(const struct RMFPStreamMetadata* pMetadata);
void print_current_streams_properties(const struct RMFPStreamProperties* pProperties);

// Track lists of the console's stream selections.
typedef enum {
    TRACK_VIDEO = 0,
    TRACK_AUDIO = 1,
    TRACK_PROGRAM = 2,
    TRACK_SPU = 3,
    TRACK_VARIANT = 4,
} eTrackKind;
void print_track_bounds(multi_media_contex_type* pContext, eTrackKind kind);
// RM_OK when the value names a track of the list; else "Invalid value %ld\n" and 15.
RMstatus check_track_bounds(multi_media_contex_type* pContext, eTrackKind kind, RMint32 value);

// ---- Console commands --------------------------------------------------------------------------
struct command_table_entry {
    RMuint32 special_char;  // 1 for a key of the extended set
    RMuint8 key;
    const char* description;
    RMuint32 mask;  // command-mask bit that must be allowed; 0 always allowed
};
extern const struct command_table_entry command_table[];
extern const unsigned command_table_size;

// One playback command from a CEC request or a console key: RM_OK with the
// command, RM_PENDING when there is none, 38 for a missing pointer.
RMstatus _get_command(multi_media_contex_type* pMainContext, RMuint32 allowedMask, struct RMFPPlaybackCommand* pCommand,
                      RMuint64 timeoutUs);
RMstatus notify_command_status(void* pContext, struct RMFPCommandStatus* pStatus);

// CEC requests as keys or commands (cec_cmd.cpp). Each returns: 0 no command,
// 1 a key in *key (extended in *extended), 2 a finished command in *pCommand.
int cec_play_mode_request(multi_media_contex_type* pContext, RMuint32 playMode, struct RMFPPlaybackCommand* pCommand,
                          RMuint8* key);
int cec_deck_control_request(RMuint32 deckControlMode, RMuint8* key);
int cec_user_control(multi_media_contex_type* pContext, RMbool pressed, RMuint8 initiator, RMuint8 code,
                     struct RMFPPlaybackCommand* pCommand, RMuint8* key, RMbool* extended);

// ---- Display scaler options --------------------------------------------------------------------
RMstatus apply_video_scaler_option(multi_media_contex_type* pContext);

// ---- Console input -------------------------------------------------------------------------------
// 1 when standard input is a terminal (the default), 0 for piped input.
extern int global_use_term;
RMbool RMKeyAvailable(RMuint64 timeoutUs);
RMuint8 RMGetKey();
RMuint8 RMGetKeyExtended(RMbool* pExtended);
void RMTermDisableEcho();
void RMTermEnableEcho();
// Reads a line into buffer (at most length - 1 characters and a zero).
void RMTermGetLine(char* buffer, RMuint32 length);
// Reads a number; RM_OK, or RM_ERROR at the end of input (value unchanged).
RMstatus RMTermGetInt32(RMint32* pValue);

// ---- Shared control fields ------------------------------------------------------------------------
// mdNoExit and the play state are written by the player task and the
// closing task: every access is atomic.
inline bool md_no_exit()
{
    return __atomic_load_n(&gTarvoMediaPlayCtrlInfo.mdNoExit, __ATOMIC_ACQUIRE) != 0;
}
inline void set_md_no_exit(bool running)
{
    __atomic_store_n(&gTarvoMediaPlayCtrlInfo.mdNoExit, static_cast<RMbool>(running ? 1 : 0), __ATOMIC_RELEASE);
}
inline eMediaPlayStatus play_status()
{
    return __atomic_load_n(&gTarvoMediaPlayCtrlInfo.ePlayCtrlStatus, __ATOMIC_ACQUIRE);
}
inline void set_play_status(eMediaPlayStatus status)
{
    __atomic_store_n(&gTarvoMediaPlayCtrlInfo.ePlayCtrlStatus, status, __ATOMIC_RELEASE);
}
// The framework handle of a run context: read by the closing task while the
// player task clears it.
inline struct RMFPHandle* load_handle(multi_media_contex_type* ctx)
{
    return __atomic_load_n(&ctx->pHandle, __ATOMIC_ACQUIRE);
}
inline void store_handle(multi_media_contex_type* ctx, struct RMFPHandle* handle)
{
    __atomic_store_n(&ctx->pHandle, handle, __ATOMIC_RELEASE);
}
