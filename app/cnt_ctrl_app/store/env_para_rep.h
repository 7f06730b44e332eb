// Readings of the RS485 environment sensors: the record the sensor link keeps
// and the device-state report reads, and the validity words of the polling
// cycles.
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

// Stores the quantities named by the eModuleBusSensorType bits of types from
// vals into the live readings (not their validity) and marks them delivered
// in this polling cycle.
void env_para_store_readings(const tThirdPartyEnvParaDevRepInfo& vals, uint32_t types);

// Polling cycles: three make a group. A cycle starts with its word cleared;
// at its end the live validity word becomes the OR of the group's three words
// after the third cycle, or, once after start or after the sensors were
// disabled (env_para_cycle_restart), the word of the group's first cycle.
void env_para_cycle_begin();
void env_para_cycle_end();
void env_para_cycle_restart();
// The current cycle's number in its group, 0..2.
uint8_t env_para_cycle_number();
