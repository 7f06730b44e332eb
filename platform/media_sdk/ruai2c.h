// I2C transfers of the processor's two bus modules.
#pragma once

#include "platform/media_sdk/rm_types.h"

struct RUA;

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
