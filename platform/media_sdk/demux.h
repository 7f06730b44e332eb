// Transport-stream demultiplexer of the media processor: the task that takes
// the stream through RUASendData, its PID entries, outputs, section filters,
// and the PAT/PMT parsers.
#pragma once

#include "platform/media_sdk/rm_types.h"

struct RUA;
struct DCCDemuxTask;
struct DCCDemuxTaskPidEntry;
struct DCCDemuxOutput;
struct DCCSectionEntry;

// Data types of a demultiplexer output.
typedef enum {
    EMhwlibDataType_TS = 0,
    EMhwlibDataType_PSI = 1,
    EMhwlibDataType_AudioPES = 4,
    EMhwlibDataType_PCR = 5,
    EMhwlibDataType_TS192 = 6,
    EMhwlibDataType_VideoPayloadWithPTS = 7,
    EMhwlibDataType_AudioPayloadWithPTS = 8,
    EMhwlibDataType_DMBOD = 13,
} EMhwlibDataType_type;

// Section filter. For byte n of the section, bits set in mask and mode must
// equal comp ("positive" bits); bits set in mask but clear in mode are
// "negative" bits: when the filter has any, the section passes only if at
// least one negative bit differs from comp. So mask 0x3F, mode 0xC0 and comp
// = version byte on byte 5 lets only a different version through.
struct PSFMatchSection_type {
    RMuint8 expand_link_index;
    RMuint8 and_link_index;
    RMuint8 mask[12];
    RMuint8 mode[12];
    RMuint8 comp[12];
};

struct DCCDemuxTaskPidEntryProfile {
    RMuint16 pid;
    RMuint32 input_type;
    RMuint32 flags;
    RMbool enable;
    RMbool recipher_enable;
    RMuint32 cipher_mask;
    RMuint32 cipher_index;
    RMuint32 type;
    RMuint32 pid_index;
};

struct DCCSectionEntryProfile {
    RMuint32 type;  // 0: match
    struct PSFMatchSection_type match;
};

// Callback of a data output: one delivery in up to two pieces.
typedef RMstatus (*DCCDemuxDataCallback)(RMuint8* pData1, RMuint32 size1, RMuint8* pData2, RMuint32 size2,
                                         void* pContext);

typedef enum {
    DCCDemuxOutput_data = 0,     // bytes to a callback
    DCCDemuxOutput_decoder = 2,  // elementary stream to a decoder module
} DCCDemuxOutputKind;

struct DCCDemuxOutputProfile {
    RMuint32 kind;       // DCCDemuxOutputKind
    RMuint32 data_type;  // EMhwlibDataType_type
    RMuint32 consumer_module_id;
    RMbool pts_enabled;
    RMuint32 audio_ts_priority;
    DCCDemuxDataCallback pCallback;
    void* pContext;
};

#define DCC_PAT_MAX_PROGRAMS 75
#define DCC_PMT_MAX_STREAMS 100

struct DCCPATInfoType {
    RMuint32 count;
    RMuint16 program_number[DCC_PAT_MAX_PROGRAMS];
    RMuint16 program_map_pid[DCC_PAT_MAX_PROGRAMS];
    RMuint8 version_number_current_next_indicator;
};

struct DCCPMTStreamInfo {
    RMuint16 stream_type;
    RMuint16 elementary_pid;
    RMuint32 descriptor_count;
    RMuint16 stream_descriptor[5];
    RMascii stream_lang[4];
    RMuint8 stream_descriptor_buffer[256];
    RMuint32 stream_descriptor_buffer_size;
};

struct DCCPMTInfoType {
    RMuint32 count;
    struct DCCPMTStreamInfo stream[DCC_PMT_MAX_STREAMS];
    RMuint32 es_ecm_count;
    RMuint16 es_ecm_pid[DCC_PMT_MAX_STREAMS];
    RMuint16 es_ca_system_id[DCC_PMT_MAX_STREAMS];
    RMuint32 ecm_count;
    RMuint16 ecm_pid[DCC_PMT_MAX_STREAMS];
    RMuint16 ca_system_id[DCC_PMT_MAX_STREAMS];
    RMuint16 pcr_pid;
    RMuint16 program_number;
    RMuint8 version_number_current_next_indicator;
    RMbool update;
    RMbool mp4;
    RMuint16 bifsID, bifsPid, odID, odPid, mp4VideoID, mp4VideoPid, mp4AudioID, mp4AudioPid;
};

// What an elementary stream carries, from its stream type and descriptors.
typedef enum {
    DCCStreamKind_other = 0,
    DCCStreamKind_video = 1,
    DCCStreamKind_audio = 2,
    DCCStreamKind_subpictures = 3,
    DCCStreamKind_teletext = 4,
} DCCStreamKind;

// Opens a demultiplexer task; its module id takes the stream (RUASendData).
RMstatus DCCOpenDemuxTask(struct RUA* pRua, struct DCCDemuxTask** ppTask);
RMstatus DCCCloseDemuxTask(struct DCCDemuxTask* pTask);
RMuint32 DCCGetDemuxTaskModuleId(struct DCCDemuxTask* pTask);
// Feeds stream bytes; packets are found on the 0x47 sync byte and carried
// across calls.
RMstatus DCCDemuxTaskSendData(struct DCCDemuxTask* pTask, const RMuint8* pData, RMuint32 size);
// The last PCR seen (27 MHz), false before the first.
RMbool DCCGetDemuxLastPCR(struct DCCDemuxTask* pTask, RMuint64* pPcr);

// A PID already open on the task is shared: the same entry, one more reference.
RMstatus DCCOpenPidEntry(struct DCCDemuxTask* pTask, const struct DCCDemuxTaskPidEntryProfile* pProfile,
                         struct DCCDemuxTaskPidEntry** ppEntry);
RMstatus DCCSetPidEntry(struct DCCDemuxTaskPidEntry* pEntry, const struct DCCDemuxTaskPidEntryProfile* pProfile);
RMstatus DCCClosePidEntry(struct DCCDemuxTaskPidEntry* pEntry);

// Outputs start enabled.
RMstatus DCCOpenDemuxOutput(struct DCCDemuxTask* pTask, const struct DCCDemuxOutputProfile* pProfile,
                            struct DCCDemuxOutput** ppOutput);
RMstatus DCCCloseDemuxOutput(struct DCCDemuxOutput* pOutput);
RMstatus DCCConnectOutputToPIDEntry(struct DCCDemuxOutput* pOutput, struct DCCDemuxTaskPidEntry* pEntry);
RMstatus DCCDisconnectOutputFromPIDEntry(struct DCCDemuxOutput* pOutput, struct DCCDemuxTaskPidEntry* pEntry);
RMstatus DCCEnableDemuxOutput(struct DCCDemuxOutput* pOutput);
RMstatus DCCDisableDemuxOutput(struct DCCDemuxOutput* pOutput);
// Drops what the output's PIDs hold half-assembled.
RMstatus DCCFlushDemuxOutput(struct DCCDemuxOutput* pOutput);
// A decoder output's elementary-stream bytes and last PTS (90 kHz, false
// before the first).
RMstatus DCCGetDemuxOutputCounters(struct DCCDemuxOutput* pOutput, RMuint64* pBytes, RMuint64* pLastPts,
                                   RMbool* pHasPts);

RMstatus DCCOpenSectionEntry(struct DCCDemuxTask* pTask, const struct DCCSectionEntryProfile* pProfile,
                             struct DCCSectionEntry** ppEntry);
RMstatus DCCSetSectionEntry(struct DCCSectionEntry* pEntry, const struct DCCSectionEntryProfile* pProfile);
RMstatus DCCCloseSectionEntry(struct DCCSectionEntry* pEntry);
RMstatus DCCConnectSectionEntryToOutput(struct DCCSectionEntry* pEntry, struct DCCDemuxOutput* pOutput);

// CRC-32/MPEG-2 of a buffer.
RMuint32 DCCCrc32Mpeg2(const RMuint8* pData, RMuint32 size);
// Parse one whole section (header to CRC). RM_ERROR for a bad CRC or a
// malformed section, RM_PARAMETER_OUT_OF_RANGE when it holds more than the
// record's table; the record is untouched then.
RMstatus DCCParsePATSection(const RMuint8* pSection, RMuint32 size, struct DCCPATInfoType* pPat);
RMstatus DCCParsePMTSection(const RMuint8* pSection, RMuint32 size, struct DCCPMTInfoType* pPmt);
DCCStreamKind DCCGetStreamKind(const struct DCCPMTStreamInfo* pStream);
