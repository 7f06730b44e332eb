// Audio side of the SDK: the multiple-audio decoder source, the STC as a
// module with properties, the audio profile and the library helpers an audio
// plug-in calls.
#pragma once

#include "platform/media_sdk/rm_types.h"
#include "platform/media_sdk/rmlibplay_control.h"
#include "platform/media_sdk/rmlibplay_demux.h"
#include "platform/media_sdk/rmlibplay_run.h"

struct RUA;
struct RMSTC;
struct RUABufferPool;
struct RMLibPlayHandle;
struct DCCMultipleAudioSource;

// ---- Modules and properties ---------------------------------------------------------
enum {
    STCModule = 39,  // module category of a system time clock
};

enum {
    RMSTCPropertyID_StcTimeResolution = 6002,                  // get: RMuint32 ticks per second
    RMSTCPropertyID_TimeInfo = 6003,                           // exchange: in RMuint32 resolution, out RMuint64 time
    RMVCXOPropertyID_DisconnectClock = 6010,                   // set: RMuint32 engine id
    RMAudioEnginePropertyID_SampleFrequencyFromStream = 6020,  // set: RMbool
    RMAudioEnginePropertyID_SampleFrequency = 6021,            // set: RMuint32 Hz
    RMAudioEnginePropertyID_SampleFrequencyFromSource = 6022,  // set: RMAudioSampleFrequencyFromSource
    RMAudioDecoderPropertyID_State = 6030,                     // get: RMuint32 (AudioDecoder_State)
};

enum { STC_DiscontinuityProcessingMethod_1 = 0 };

typedef enum {
    AudioDecoder_State_Closed = 0,
    AudioDecoder_State_Stopped = 2,
    AudioDecoder_State_Paused = 4,
    AudioDecoder_State_Playing = 5,
} AudioDecoder_State;

struct RMAudioSampleFrequencyFromSource {
    RMuint32 GeneratorNumber;
    RMuint32 SampleFrequency;
    RMuint32 IntermediateFrequency;
    RMuint32 Source;
    RMuint32 SourceFrequency;
};

enum {
    AudioDecoder_Codec_AAC = 3,
    AudioDecoder_Codec_AG711 = 21,
};

// ---- Multiple-audio source ----------------------------------------------------------------
// The record sent with a buffer: ValidFields bit 0 says TimeStamp (90 kHz
// ticks) is present.
struct RMAudioSendInfo {
    RMuint32 ValidFields;
    RMuint32 Reserved;
    RMuint64 TimeStamp;
    RMuint64 Reserved2;
};
static_assert(sizeof(struct RMAudioSendInfo) == 24, "the record the decoder takes is 24 bytes");

// Opens a source of one decoder instance that plays signed 16-bit PCM
// against the clock: a buffer starts when the clock reaches its time stamp.
RMstatus DCCOpenMultipleAudioSource(struct RUA* pRua, struct RMSTC* pStc, const struct RMLibPlayAudioProfile* pProfile,
                                    struct DCCMultipleAudioSource** ppSource);
RMstatus DCCCloseMultipleAudioSource(struct DCCMultipleAudioSource* pSource);
RMstatus DCCMultipleAudioSourceGetNumberOfInstances(struct DCCMultipleAudioSource* pSource, RMuint32* pCount);
// The instance's decoder module id and the id of the engine that plays it.
RMstatus DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(struct DCCMultipleAudioSource* pSource,
                                                                 RMuint32 instance, RMuint32* pModuleId,
                                                                 RMuint32* pEngineId);
// Queues size bytes of a pool buffer (copied); RM_PENDING when the decoder's
// FIFO is full.
RMstatus DCCMultipleAudioSendData(struct DCCMultipleAudioSource* pSource, struct RUABufferPool* pPool, RMuint8* pBuffer,
                                  RMuint32 size, const void* pInfo, RMuint32 infoSize, RMuint32* pLastAcceptedInstance);
RMstatus DCCPlayMultipleAudioSource(struct DCCMultipleAudioSource* pSource);
RMstatus DCCPauseMultipleAudioSource(struct DCCMultipleAudioSource* pSource);
// Stops and drops what is queued.
RMstatus DCCStopMultipleAudioSource(struct DCCMultipleAudioSource* pSource);

// ---- STC as a module ------------------------------------------------------------------------
RMstatus DCCSTCGetModuleId(struct RMSTC* pStc, RMuint32* pModuleId);

// ---- Library helpers for audio plug-ins -----------------------------------------------------
RMstatus rmlibplay_init_audio_profile(struct RMLibPlayHandle* pHandle, struct RMLibPlayAudioProfile* pProfile);
RMstatus rmlibplay_insert_common_audio_events(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_disk_control_setup(struct RMLibPlayHandle* pHandle, RMuint32 size, RMuint32 low, RMuint32 high);
RMstatus rmlibplay_sleep_disk_if_running(struct RMLibPlayHandle* pHandle);
