/*
 * Holds the latest environment readings and decides which of them count as valid. During a polling
 * cycle, stored readings overwrite the live values at once, but their type bits are only collected
 * in that cycle's word. The live validity word is refreshed from those words when a cycle ends, so
 * a sensor that misses one poll does not drop out immediately. Callers bracket the stores of a
 * cycle with begin and end; one mutex guards the record, the words and the counters.
 */
#include "app/cnt_ctrl_app/store/env_para_rep.h"

#include <mutex>

#include "app/cnt_ctrl_app/store/module_bus_table.h"

namespace {

constexpr unsigned kCyclesPerGroup = 3;

std::mutex g_envMutex;
tThirdPartyEnvParaDevRepInfo g_env = {};
// Validity words of the group's cycles, the current cycle and whether the
// live word has been set since start or the last restart.
uint32_t g_cycleValid[kCyclesPerGroup] = {};
uint8_t gThirdPartyEnvParaDevReadTimes = 0;
uint8_t firstEnvParaReadFlag = 0;

}  // namespace

tThirdPartyEnvParaDevRepInfo sys_state_get_third_party_env_para_rep_info()
{
    std::lock_guard<std::mutex> lock(g_envMutex);
    return g_env;
}

// Replaces the whole record, validity word included, but leaves the cycle words alone, so a later
// cycle end can overwrite infoValidF.
void sys_state_set_third_party_env_para_rep_info(const tThirdPartyEnvParaDevRepInfo& info)
{
    std::lock_guard<std::mutex> lock(g_envMutex);
    g_env = info;
}

void sys_state_set_third_party_env_para_info_ValidF(uint32_t flag)
{
    std::lock_guard<std::mutex> lock(g_envMutex);
    g_env.infoValidF = flag;
}

void env_para_store_readings(const tThirdPartyEnvParaDevRepInfo& v, uint32_t types)
{
    std::lock_guard<std::mutex> lock(g_envMutex);
    if (types & eMODULE_BUS_SENSOR_TYPE_TEMPERARURE) g_env.temperatureValue = v.temperatureValue;
    if (types & eMODULE_BUS_SENSOR_TYPE_HUMIDTIY) g_env.humidityValue = v.humidityValue;
    if (types & eMODULE_BUS_SENSOR_TYPE_ILLU) g_env.illuValue = v.illuValue;
    if (types & eMODULE_BUS_SENSOR_TYPE_PM25) g_env.pm25Value = v.pm25Value;
    if (types & eMODULE_BUS_SENSOR_TYPE_CO2) g_env.co2Value = v.co2Value;
    if (types & eMODULE_BUS_SENSOR_TYPE_NOISE) g_env.noiseValue = v.noiseValue;
    if (types & eMODULE_BUS_SENSOR_TYPE_TVOC) g_env.tvocValue = v.tvocValue;
    if (types & eMODULE_BUS_SENSOR_TYPE_CH2O) g_env.ch2oValue = v.ch2oValue;
    if (types & eMODULE_BUS_SENSOR_TYPE_PM10) g_env.pm10Value = v.pm10Value;
    // ORed in, because several devices may deliver different quantities within one cycle.
    g_cycleValid[gThirdPartyEnvParaDevReadTimes] |= types;
}

void env_para_cycle_begin()
{
    std::lock_guard<std::mutex> lock(g_envMutex);
    // Clears only the current cycle's word; the other two still count towards the group.
    g_cycleValid[gThirdPartyEnvParaDevReadTimes] = 0;
}

void env_para_cycle_end()
{
    std::lock_guard<std::mutex> lock(g_envMutex);
    if (gThirdPartyEnvParaDevReadTimes == kCyclesPerGroup - 1) {
        // Words 0x1, 0x2 and 0x1 give 0x3: a quantity delivered in just one of the three cycles
        // stays valid.
        g_env.infoValidF = g_cycleValid[0] | g_cycleValid[1] | g_cycleValid[2];
        gThirdPartyEnvParaDevReadTimes = 0;
        return;
    }
    ++gThirdPartyEnvParaDevReadTimes;
    // Publishes early so that the first readings need not wait for a full group. The flag then
    // holds this back until a restart.
    if (firstEnvParaReadFlag == 0) {
        g_env.infoValidF = g_cycleValid[0];
        firstEnvParaReadFlag = 1;
    }
}

// Rearms the early publication only. The readings, the live validity word and the position in the
// group stay as they are.
void env_para_cycle_restart()
{
    std::lock_guard<std::mutex> lock(g_envMutex);
    firstEnvParaReadFlag = 0;
}

uint8_t env_para_cycle_number()
{
    std::lock_guard<std::mutex> lock(g_envMutex);
    return gThirdPartyEnvParaDevReadTimes;
}
