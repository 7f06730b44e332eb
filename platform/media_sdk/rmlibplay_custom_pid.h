// Custom PID filters of the playback library: the data of one PID handed to
// a callback of the caller's, which may narrow it to sections.
#pragma once

#include "platform/media_sdk/demux.h"
#include "platform/media_sdk/rmlibplay.h"

struct RMFPCustomPIDParameters {
    RMuint16 PID;
    RMuint32 data_type;
    DCCDemuxDataCallback callback;
    void* pCallbackContext;
    RMuint32 buffer_count;
    RMuint32 buffer_size_log2;
    RMbool partial_read;
    RMuint32 threshold;
    RMuint32 pts_count;
    RMuint32 inband_count;
    RMuint32 receive_data_type;
    RMuint32 receive_mode;
};

#define RMLIBPLAY_MAX_CUSTOM_PID_FILTERS 32
#define RMLIBPLAY_MAX_CUSTOM_PID_SECTIONS 4

// Creates a filter of the playback: RM_OK and its index; RM_ERROR without
// an open demultiplexer task or with 32 filters already;
// RM_INVALID_PARAMETER for a PID above 0x1FFF, no callback or no buffers.
// The filters live with the demultiplexer task: closing it drops them.
RMstatus RMLibPlayCreateCustomPIDFilter(struct RMLibPlayHandle* pHandle, const struct RMFPCustomPIDParameters* pParams,
                                        RMuint32* pIndex);
// Adds a section filter to a filter: RM_OK; RM_INVALID_PARAMETER for an
// unknown filter; RM_ERROR when it holds 4 sections already.
RMstatus RMLibPlayAddCustomPIDFilterSection(struct RMLibPlayHandle* pHandle, RMuint32 index,
                                            const struct PSFMatchSection_type* pSection);
