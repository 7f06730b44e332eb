// Demultiplexer outputs that hold what they take from RUASendData until they
// are asked for it, the decoders' data FIFOs and the decoders' events.
#pragma once

#include "platform/media_sdk/rm_types.h"

struct DCCDemuxTask;

enum {
    // Set on a demultiplexer task's module while one of its outputs holds data.
    RMDemuxTaskEvent_OutputDataReady = 0x100000,
    // Set on a video decoder's module when a new picture reaches it.
    RMVideoDecoderEvent_NewPicture = 0x2,
};

enum {
    RMGenericPropertyID_DataFIFOInfo = 5006,  // get on a decoder module: DataFIFOInfo
};
struct DataFIFOInfo {
    RMuint32 StartAddress;
    RMuint32 Size;
    RMuint32 Readable;  // bytes the decoder has yet to take
    RMuint32 Writable;
};

// Hands the data the task's outputs hold to their callbacks: RM_OK when
// nothing is left, RM_PENDING when more was held than one call hands out.
RMstatus DCCReceiveDataFromDemuxOutput(struct DCCDemuxTask* pTask);
