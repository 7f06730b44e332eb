// The media processor SDK calls the program makes: status words, the RUA
// instance and its module properties.
#pragma once

#include <cstdint>

typedef uint32_t RMuint32;
typedef int32_t RMint32;
typedef uint8_t RMbool;

// Status words.
typedef enum {
    RM_OK = 6,
    RM_PENDING = 7,
    RM_ERROR = 9,
    RM_NOT_IMPLEMENTED = 11,
    RM_INVALIDMODE = 12,
    RM_PARAMETER_OUT_OF_RANGE = 14,
    RM_INVALID_PARAMETER = 15,
    RM_FATALINVALIDPOINTER = 38,
    RM_FATALOUTOFMEMORY = 40,
    RM_INVALID_COMMAND = 153,
    RM_SKIP_DATA = 170,
    RM_TIMEOUT = 166,
} RMstatus;

const char* RMstatusToString(RMstatus status);

// System block module and its GPIO properties.
enum {
    SystemBlock = 2,
    RMSystemBlockPropertyID_GPIO = 4001,       // set: {pin, level}
    RMSystemBlockPropertyID_GPIOInput = 4002,  // exchange: in pin, out level
};
struct SystemBlock_GPIO_type {
    RMuint32 Bit;    // pin number 0..15
    RMuint32 Value;  // level 0 or 1
};

// One chip instance.
struct RUA;

RMstatus RUACreateInstance(struct RUA** ppRua, RMuint32 chipNumber);
RMstatus RUADestroyInstance(struct RUA* pRua);
RMstatus RUASetProperty(struct RUA* pRua, RMuint32 moduleId, RMuint32 propertyId, void* pValue,
                        RMuint32 valueSize, RMuint32 timeoutUs);
RMstatus RUAExchangeProperty(struct RUA* pRua, RMuint32 moduleId, RMuint32 propertyId, void* pIn,
                             RMuint32 inSize, void* pOut, RMuint32 outSize);
