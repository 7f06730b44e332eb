// Basic types and the status word of the media processor SDK.
#pragma once

#include <cstdint>

typedef uint8_t RMuint8;
typedef int8_t RMint8;
typedef uint16_t RMuint16;
typedef int16_t RMint16;
typedef uint32_t RMuint32;
typedef int32_t RMint32;
typedef uint64_t RMuint64;
typedef int64_t RMint64;
typedef uint8_t RMbool;
typedef char RMascii;

// Status words: a 32-bit word, so a status outside the list (the -1 some
// callers return) is a value of the type.
typedef enum : RMint32 {
    RM_OK = 6,
    RM_PENDING = 7,
    RM_ERROR = 9,
    RM_NOT_IMPLEMENTED = 11,
    RM_NOTIMPLEMENTED = 11,
    RM_INVALIDMODE = 12,
    RM_PARAMETER_OUT_OF_RANGE = 14,
    RM_INVALID_PARAMETER = 15,
    RM_FATALINVALIDPOINTER = 38,
    RM_FATALOUTOFMEMORY = 40,
    RM_INVALID_COMMAND = 153,
    RM_ERROR_INVALID_COMMAND = 153,
    RM_TIMEOUT = 166,
    RM_SKIP_DATA = 170,
} RMstatus;

const char* RMstatusToString(RMstatus status);

// A four-character magic as the SDK stores it ("01pf" -> 0x66703130).
constexpr RMuint32 RMmagic(const char (&s)[5])
{
    return static_cast<RMuint32>(static_cast<RMuint8>(s[0])) | static_cast<RMuint32>(static_cast<RMuint8>(s[1])) << 8 |
           static_cast<RMuint32>(static_cast<RMuint8>(s[2])) << 16 |
           static_cast<RMuint32>(static_cast<RMuint8>(s[3])) << 24;
}
