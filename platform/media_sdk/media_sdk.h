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
RMstatus RUASetProperty(struct RUA* pRua, RMuint32 moduleId, RMuint32 propertyId, void* pValue, RMuint32 valueSize,
                        RMuint32 timeoutUs);
RMstatus RUAExchangeProperty(struct RUA* pRua, RMuint32 moduleId, RMuint32 propertyId, void* pIn, RMuint32 inSize,
                             void* pOut, RMuint32 outSize);

typedef uint8_t RMuint8;
typedef uint16_t RMuint16;

// ---- Low-level device and register bus ---------------------------------------
struct llad;
struct gbus;

// Opens the processor's low-level device by name ("0"); NULL on failure.
struct llad* llad_open(const char* deviceName);
void llad_close(struct llad* pLlad);
// Opens the register bus on an open device; NULL on failure.
struct gbus* gbus_open(struct llad* pLlad);
void gbus_close(struct gbus* pGbus);
RMuint32 gbus_read_uint32(struct gbus* pGbus, RMuint32 address);
void gbus_write_uint32(struct gbus* pGbus, RMuint32 address, RMuint32 data);

// ---- I2C ----------------------------------------------------------------------
// I2C module ids of the processor's two buses.
enum {
    I2C_MODULE_ID_BUS0 = 0x11F,
    I2C_MODULE_ID_BUS1 = 0x31F,
};

struct EMhwlibI2CDeviceParameter {
    RMuint32 APIVersion;
    RMuint32 Clock;    // clock pin
    RMuint32 Data;     // data pin
    RMuint32 DevAddr;  // 8-bit device address of the next transfer
    RMuint32 Delay;
    RMuint32 Speed;  // kHz
    RMbool NoDevAddr;
    RMbool NoStop;
};

struct ruai2c_device {
    struct RUA* pRUA;
    RMuint32 I2CModuleID;
    struct EMhwlibI2CDeviceParameter I2CDevice;
};

// One transfer to the device at I2CDevice.DevAddr: with a register address
// first (_data) or without one (_nosub). RM_OK when the device acknowledged.
RMstatus ruai2c_write_data(struct ruai2c_device* pDev, RMuint8 subAddress, const RMuint8* pData, RMuint32 length);
RMstatus ruai2c_read_data(struct ruai2c_device* pDev, RMuint8 subAddress, RMuint8* pData, RMuint32 length);
RMstatus ruai2c_write_nosub(struct ruai2c_device* pDev, const RMuint8* pData, RMuint32 length);
RMstatus ruai2c_read_nosub(struct ruai2c_device* pDev, RMuint8* pData, RMuint32 length);
