// RUA: the chip instance, module properties, DRAM, DMA buffer pools, events
// and data sent to the decoders.
#pragma once

#include "platform/media_sdk/rm_types.h"

struct RUA;

// Module ids and properties the program uses.
enum {
    SystemBlock = 2,
    DisplayBlock = 3,
    RMDisplayBlockPropertyID_SurfaceCurrentDisplayPTS = 6025,  // exchange: in surface (u32), out PTS 45 kHz (u64)
    RMSystemBlockPropertyID_GPIO = 4001,                       // set: {pin, level}
    RMSystemBlockPropertyID_GPIOInput = 4002,                  // exchange: in pin, out level
};
struct SystemBlock_GPIO_type {
    RMuint32 Bit;    // pin number 0..15
    RMuint32 Value;  // level 0 or 1
};

// Module categories; a module id is category | index << 8.
enum {
    DispMainVideoScaler = 6,
    DispOSDScaler = 10,
    AudioEngine = 32,
    VideoDecoder = 33,
    AudioDecoder = 34,
    DemuxEngine = 35,
    VCXO = 54,
};
constexpr RMuint32 EMHWLIB_MODULE(RMuint32 category, RMuint32 index)
{
    return category | index << 8;
}

enum {
    RMGenericPropertyID_IsColorModeSupported = 5001,  // set: the colour mode; RM_OK when supported
    RMGenericPropertyID_AVCHDColorInf = 5002,         // get: RMAVCHDColorInfo
    RMGenericPropertyID_FrameInfo = 5003,             // get: RMFrameInfo
    RMGenericPropertyID_FrameInfoForce = 5004,
    RMGenericPropertyID_Validate = 5005,
    RMVideoDecoderPropertyID_ForceColorSpace = 5010,
    RMAudioEnginePropertyID_StoreOutputMode = 5020,  // get: RMuint32
};

struct RMAVCHDColorInfo {
    RMbool ExtendedGamut;  // the stream announces extended-gamut data
    RMuint8 GamutData[10];
};
struct RMFrameInfo {
    RMuint32 ColorSpace;  // EMhwlibColorSpace
    RMuint32 Height;
};

RMstatus RUACreateInstance(struct RUA** ppRua, RMuint32 chipNumber);
RMstatus RUADestroyInstance(struct RUA* pRua);
RMstatus RUASetProperty(struct RUA* pRua, RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 valueSize,
                        RMuint32 timeoutUs);
RMstatus RUAGetProperty(struct RUA* pRua, RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 valueSize);
RMstatus RUAExchangeProperty(struct RUA* pRua, RMuint32 moduleId, RMuint32 propertyId, void* pIn, RMuint32 inSize,
                             void* pOut, RMuint32 outSize);

// ---- DRAM ------------------------------------------------------------------------
// Allocates size bytes of the chip's memory in DRAM controller dramIndex; the
// area's address, or 0 when none can be had.
RMuint32 RUAMalloc(struct RUA* pRua, RMuint32 dramIndex, RMuint32 dramType, RMuint32 size);
void RUAFree(struct RUA* pRua, RMuint32 area);

// ---- DMA buffer pools ---------------------------------------------------------------
enum {
    RUA_POOL_DIRECTION_SEND = 0,
    RUA_POOL_DIRECTION_RECEIVE = 1,
};
struct RUABufferPool;

RMstatus RUAOpenPool(struct RUA* pRua, RMuint32 moduleId, RMuint32 bufferCount, RMuint32 log2BufferSize,
                     RMuint32 direction, struct RUABufferPool** ppPool);
// A pool whose buffers lie in an area of RUAMalloc; the area must hold them.
RMstatus RUAOpenPoolWithRUAArea(struct RUA* pRua, RMuint32 area, RMuint32 areaSize, RMuint32 moduleId,
                                RMuint32 log2BufferSize, RMuint32 direction, struct RUABufferPool** ppPool);
// The pool's area, 0 when it has none.
RMuint32 RUAPoolGetRUAArea(struct RUABufferPool* pPool);
RMstatus RUAClosePool(struct RUABufferPool* pPool);
// RM_OK with a free buffer, RM_PENDING when none became free within timeoutUs.
RMstatus RUAGetBuffer(struct RUABufferPool* pPool, RMuint8** ppBuffer, RMuint32 timeoutUs);
RMstatus RUAReleaseBuffer(struct RUABufferPool* pPool, RMuint8* pBuffer);
// Every buffer becomes free.
RMstatus RUAResetPool(struct RUABufferPool* pPool);
RMuint32 RUAPoolBufferSize(struct RUABufferPool* pPool);
// Buffers of the pool not handed out.
RMuint32 RUAGetAvailableBufferCount(struct RUABufferPool* pPool);

// ---- Events -------------------------------------------------------------------------
enum {
    RUAEVENT_XFER_FIFO_READY = 0x20000,
};
struct RUAEvent {
    RMuint32 ModuleID;
    RMuint32 Mask;
};
RMstatus RUASetEvent(struct RUA* pRua, const struct RUAEvent* pEvent);
RMstatus RUAResetEvent(struct RUA* pRua, const struct RUAEvent* pEvent);
// Waits up to timeoutUs for one of the events; RM_OK and its index, or RM_PENDING.
RMstatus RUAWaitForMultipleEvents(struct RUA* pRua, const struct RUAEvent* pEvents, RMuint32 count, RMuint32 timeoutUs,
                                  RMuint32* pIndex);

// ---- Data to a module ------------------------------------------------------------------
// Hands a buffer of the pool to a decoder module (the buffer stays the
// caller's until released). RM_PENDING when the module's FIFO is full.
RMstatus RUASendData(struct RUA* pRua, RMuint32 moduleId, struct RUABufferPool* pPool, RMuint8* pData, RMuint32 size,
                     const void* pInfo, RMuint32 infoSize);
