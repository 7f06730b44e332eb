// Readings of the RS485 environment sensors: the record the sensor link keeps
// and the device-state report reads.
#pragma once

#include <cstdint>

struct tThirdPartyEnvParaDevRepInfo {
    uint32_t infoValidF;  // one bit per eModuleBusSensorType bit
    int16_t temperatureValue;
    int16_t humidityValue;
    uint32_t illuValue;
    uint32_t pm25Value;
    uint32_t co2Value;
    uint32_t noiseValue;
    uint32_t tvocValue;
    uint32_t ch2oValue;
    uint32_t pm10Value;
};

// The live readings, kept by the sensor link (locked; copied in and out).
// Nothing valid until the link sets them.
tThirdPartyEnvParaDevRepInfo sys_state_get_third_party_env_para_rep_info();
void sys_state_set_third_party_env_para_rep_info(const tThirdPartyEnvParaDevRepInfo& info);
// Sets the validity word of the live readings.
void sys_state_set_third_party_env_para_info_ValidF(uint32_t flag);
