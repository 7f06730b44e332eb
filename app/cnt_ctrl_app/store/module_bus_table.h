// The RS485 environment-sensor table of the USB-serial link (Modbus RTU).
#pragma once

#include <cstdint>

typedef enum {
    eMODULE_BUS_MANUFACTURER_TARVO = 0,
    eMODULE_BUS_MANUFACTURER_RENKE = 1,
    eMODULE_BUS_MANUFACTURER_SNLION = 2,
    eMODULE_BUS_MANUFACTURER_DATATELLIT = 3,
    eMODULE_BUS_MANUFACTURER_MAX = 4,
} eModuleBusManufacturer;

typedef enum {
    eMODULE_BUS_SENSOR_TYPE_TEMPERARURE = 1,
    eMODULE_BUS_SENSOR_TYPE_HUMIDTIY = 2,
    eMODULE_BUS_SENSOR_TYPE_ILLU = 4,
    eMODULE_BUS_SENSOR_TYPE_PM25 = 8,
    eMODULE_BUS_SENSOR_TYPE_CO2 = 16,
    eMODULE_BUS_SENSOR_TYPE_NOISE = 32,
    eMODULE_BUS_SENSOR_TYPE_TVOC = 64,
    eMODULE_BUS_SENSOR_TYPE_CH2O = 128,
    eMODULE_BUS_SENSOR_TYPE_PM10 = 256,
} eModuleBusSensorType;

struct tModuleBusRtuDeviceInfo;
typedef void (*tModuleBusDataParse)(tModuleBusRtuDeviceInfo* p_device, const uint8_t* p_dat, uint16_t dat_len);

struct tModuleBusRtuDeviceInfo {
    uint8_t manufacturer;  // eModuleBusManufacturer
    uint16_t sensorType;   // eModuleBusSensorType mask
    uint8_t addrCode;
    uint8_t baudRate;
    uint8_t evenOddBit;
    uint8_t stopBit;
    uint8_t dataBit;
    uint8_t functionCode;
    uint16_t registerStartAddress;
    uint16_t registerLengh;
    tModuleBusDataParse data_parse;
};

#define MODULE_BUS_RTU_DEVICE_NUM 8

// Decoder of the environment sensors' reply data (dat_len bytes, which must be
// 2 x registerLengh and cover what the sensor's row reads): stores the
// quantities in the live readings and marks them in this polling cycle.
void ModuleBusThirdEnvParaDeviceParse(tModuleBusRtuDeviceInfo* p_device, const uint8_t* p_dat, uint16_t dat_len);
// Copies 8 entries into the link's sensor table, and out of it (locked).
void sys_state_set_module_bus_rtu_device_table(const tModuleBusRtuDeviceInfo* table);
void sys_state_get_module_bus_rtu_device_table(tModuleBusRtuDeviceInfo table[MODULE_BUS_RTU_DEVICE_NUM]);
