// Readings of the RS485 environment sensors on the USB-serial port.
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

// A copy of the live readings. Not built yet: an empty record (nothing valid).
tThirdPartyEnvParaDevRepInfo sys_state_get_third_party_env_para_rep_info();
// Sets the validity word of the live readings. Not built yet: does nothing.
void sys_state_set_third_party_env_para_info_ValidF(uint32_t flag);
