/*
 * Creates and destroys the chip instance and routes property calls by module and property id to
 * whatever implements them. The instance must be created first, as the other calls reject a null
 * one, but it holds only the chip number: the values live in the board and sdk layers. Each
 * property call offers the request to the sdk handlers before its own cases; a handler that
 * returns true has dealt with it, and its status, good or bad, is the answer. Values travel as
 * untyped bytes, so the cases handled here check the size exactly before copying.
 */
#include <cstring>
#include <new>

#include "platform/board/board.h"
#include "platform/media_sdk/audio_internal.h"
#include "platform/media_sdk/demux_internal.h"
#include "platform/media_sdk/rua.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {
// Pins 0 to 15 are valid; set and read both check against this.
const RMuint32 kSystemPins = 16;
}

// One chip instance; the system block's pins are the board's.
struct RUA {
    RMuint32 chip = 0;
};

// Only chip 0 exists. The board is started after the allocation has succeeded, so a failed create
// neither starts it nor writes ppRua.
RMstatus RUACreateInstance(struct RUA** ppRua, RMuint32 chipNumber)
{
    if (ppRua == nullptr) return RM_FATALINVALIDPOINTER;
    if (chipNumber != 0) return RM_ERROR;
    RUA* rua = new (std::nothrow) RUA;
    if (rua == nullptr) return RM_FATALOUTOFMEMORY;
    rua->chip = chipNumber;
    board_start();
    *ppRua = rua;
    return RM_OK;
}

// Frees the handle only; the board started by the create call is not stopped here.
RMstatus RUADestroyInstance(struct RUA* pRua)
{
    if (pRua == nullptr) return RM_FATALINVALIDPOINTER;
    delete pRua;
    return RM_OK;
}

RMstatus RUASetProperty(struct RUA* pRua, RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 valueSize,
                        RMuint32 /*timeoutUs*/)
{
    if (pRua == nullptr || pValue == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus audio = RM_OK;
    if (sdk::audio_set_property(moduleId, propertyId, pValue, valueSize, &audio)) return audio;
    if (moduleId == SystemBlock && propertyId == RMSystemBlockPropertyID_GPIO) {
        SystemBlock_GPIO_type gpio;
        if (valueSize != sizeof gpio) return RM_INVALID_PARAMETER;
        // Copied rather than cast, as the caller's void pointer promises no alignment.
        memcpy(&gpio, pValue, sizeof gpio);
        // Both fields are checked before the board is touched: pin 15 with level 1 passes, pin 16
        // or level 2 does not.
        if (gpio.Bit >= kSystemPins || gpio.Value > 1) return RM_PARAMETER_OUT_OF_RANGE;
        return board_sys_pin_set(gpio.Bit, gpio.Value) == 0 ? RM_OK : RM_ERROR;
    }
    // The low byte is the category and the index sits above it, so this matches every OSD scaler:
    // index 1 gives 10 | 256 = 266, and 266 & 0xFF is 10 again.
    if ((moduleId & 0xFF) == DispOSDScaler && propertyId == RMGenericPropertyID_IsColorModeSupported) {
        // RM_OK when the OSD scaler takes the colour mode (all up to 8).
        RMuint32 mode;
        if (valueSize != sizeof mode) return RM_INVALID_PARAMETER;
        memcpy(&mode, pValue, sizeof mode);
        return mode <= 8 ? RM_OK : RM_NOT_IMPLEMENTED;
    }
    // Whatever is left belongs to playback, which also decides the status for unknown properties.
    return sdk::set_playback_property(moduleId, propertyId, pValue, valueSize);
}

RMstatus RUAExchangeProperty(struct RUA* pRua, RMuint32 moduleId, RMuint32 propertyId, void* pIn, RMuint32 inSize,
                             void* pOut, RMuint32 outSize)
{
    if (pRua == nullptr || pIn == nullptr || pOut == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus audio = RM_OK;
    if (sdk::audio_exchange_property(moduleId, propertyId, pIn, inSize, pOut, outSize, &audio)) return audio;
    if (moduleId == SystemBlock && propertyId == RMSystemBlockPropertyID_GPIOInput) {
        RMuint32 pin;
        if (inSize != sizeof pin || outSize != sizeof(RMuint32)) return RM_INVALID_PARAMETER;
        memcpy(&pin, pIn, sizeof pin);
        if (pin >= kSystemPins) return RM_PARAMETER_OUT_OF_RANGE;
        RMuint32 level = 0;
        // The level is copied out only after a successful read, so pOut is untouched on failure.
        if (board_sys_pin_get(pin, &level) != 0) return RM_ERROR;
        memcpy(pOut, &level, sizeof level);
        return RM_OK;
    }
    if (moduleId == DisplayBlock && propertyId == RMDisplayBlockPropertyID_SurfaceCurrentDisplayPTS) {
        // The surface of a video decoder shows the last picture it was given.
        RMuint32 surface;
        if (inSize != sizeof surface || outSize != sizeof(RMuint64)) return RM_INVALID_PARAMETER;
        RMstatus st = sdk::fault("RMDisplayBlockPropertyID_SurfaceCurrentDisplayPTS");
        if (st != RM_OK) return st;
        memcpy(&surface, pIn, sizeof surface);
        RMuint64 pts90 = 0;
        // Without a time stamp for this surface the caller gets RM_PENDING and may ask again
        // later.
        if (!sdk::demux_consumer_pts(surface, &pts90)) return RM_PENDING;
        // From 90 kHz to 45 kHz: 180000 becomes 90000, two seconds in both units. An odd tick is
        // dropped, 90001 giving 45000.
        RMuint64 pts45 = pts90 / 2;
        memcpy(pOut, &pts45, sizeof pts45);
        return RM_OK;
    }
    return RM_NOT_IMPLEMENTED;
}

RMstatus RUAGetProperty(struct RUA* pRua, RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 valueSize)
{
    if (pRua == nullptr || pValue == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("RUAGetProperty");
    if (st != RM_OK) return st;
    // The handlers are asked in turn, and st is meaningful only from the one that returned true.
    if (sdk::fifo_get_property(moduleId, propertyId, pValue, valueSize, &st)) return st;
    if (sdk::audio_get_property(moduleId, propertyId, pValue, valueSize, &st)) return st;
    if (sdk::inband_get_property(moduleId, propertyId, pValue, valueSize, &st)) return st;
    if ((moduleId & 0xFF) == AudioEngine && propertyId == RMAudioEnginePropertyID_StoreOutputMode) {
        // Engine 0 is set up by the output configuration; others are not.
        if (valueSize != sizeof(RMuint32)) return RM_INVALID_PARAMETER;
        // The bits above the category are the engine index: module 0x120 is engine 1 and is
        // refused, 0x20 is engine 0.
        if ((moduleId >> 8) != 0) return RM_ERROR;
        RMuint32 mode = 0;
        memcpy(pValue, &mode, sizeof mode);
        return RM_OK;
    }
    return RM_NOT_IMPLEMENTED;
}
