// The environment-sensor settings and the RS485 sensor catalogue.
#pragma once

#include "app/cnt_ctrl_app/store/module_bus_table.h"
#include "lib/records/records.h"

// One catalogue row: what a supported sensor gives and how it is read.
struct tEnvParaDeviceInfo {
    uint8_t manufacturer;
    uint16_t sensorType;  // eModuleBusSensorType mask
    uint8_t functionCode;
    uint16_t registerStartAddress;
    uint16_t registerLengh;
    tModuleBusDataParse data_parse;
};

// [manufacturer][row]; rows not listed are empty.
extern const tEnvParaDeviceInfo envparaDevList[eMODULE_BUS_MANUFACTURER_MAX][8];

// Builds the eight-entry sensor table from a configuration (what
// set_env_para_table hands to the environment-sensor link).
void build_env_para_device_table(const envpara_table_cfg_Typedef* cfgP,
                                 tModuleBusRtuDeviceInfo table[MODULE_BUS_RTU_DEVICE_NUM]);
