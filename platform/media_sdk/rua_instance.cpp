#include <atomic>
#include <cstring>
#include <new>

#include "platform/media_sdk/media_sdk.h"

namespace {
const RMuint32 kSystemPins = 16;
}

// The chip model: the levels of the system block's 16 GPIO pins.
struct RUA {
    RMuint32 chip = 0;
    std::atomic<uint8_t> pinLevel[kSystemPins] = {};
};

RMstatus RUACreateInstance(struct RUA** ppRua, RMuint32 chipNumber)
{
    if (ppRua == nullptr) return RM_FATALINVALIDPOINTER;
    if (chipNumber != 0) return RM_ERROR;
    RUA* rua = new (std::nothrow) RUA;
    if (rua == nullptr) return RM_FATALOUTOFMEMORY;
    rua->chip = chipNumber;
    *ppRua = rua;
    return RM_OK;
}

RMstatus RUADestroyInstance(struct RUA* pRua)
{
    if (pRua == nullptr) return RM_FATALINVALIDPOINTER;
    delete pRua;
    return RM_OK;
}

RMstatus RUASetProperty(struct RUA* pRua, RMuint32 moduleId, RMuint32 propertyId, void* pValue,
                        RMuint32 valueSize, RMuint32 /*timeoutUs*/)
{
    if (pRua == nullptr || pValue == nullptr) return RM_FATALINVALIDPOINTER;
    if (moduleId == SystemBlock && propertyId == RMSystemBlockPropertyID_GPIO) {
        SystemBlock_GPIO_type gpio;
        if (valueSize != sizeof gpio) return RM_INVALID_PARAMETER;
        memcpy(&gpio, pValue, sizeof gpio);
        if (gpio.Bit >= kSystemPins || gpio.Value > 1) return RM_PARAMETER_OUT_OF_RANGE;
        pRua->pinLevel[gpio.Bit].store(static_cast<uint8_t>(gpio.Value));
        return RM_OK;
    }
    return RM_NOT_IMPLEMENTED;
}

RMstatus RUAExchangeProperty(struct RUA* pRua, RMuint32 moduleId, RMuint32 propertyId, void* pIn,
                             RMuint32 inSize, void* pOut, RMuint32 outSize)
{
    if (pRua == nullptr || pIn == nullptr || pOut == nullptr) return RM_FATALINVALIDPOINTER;
    if (moduleId == SystemBlock && propertyId == RMSystemBlockPropertyID_GPIOInput) {
        RMuint32 pin;
        if (inSize != sizeof pin || outSize != sizeof(RMuint32)) return RM_INVALID_PARAMETER;
        memcpy(&pin, pIn, sizeof pin);
        if (pin >= kSystemPins) return RM_PARAMETER_OUT_OF_RANGE;
        RMuint32 level = pRua->pinLevel[pin].load();
        memcpy(pOut, &level, sizeof level);
        return RM_OK;
    }
    return RM_NOT_IMPLEMENTED;
}
