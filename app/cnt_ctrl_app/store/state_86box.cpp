// Temperature and humidity reported by the RF wall boxes.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/state_internal.h"
#include "app/cnt_ctrl_app/store/store_state.h"

namespace {

std::mutex g_86boxMutex;
tRfDev86BoxRepTable g86BoxRepInfo;

// Largest magnitudes accepted in a report; 500 and 1000 themselves still pass.
constexpr int BOX_TEMPERATURE_LIMIT = 500;
constexpr int BOX_HUMIDITY_LIMIT = 1000;
constexpr uint16_t REP_VALUE_PRESENT = 0x4000;
constexpr uint16_t REP_VALUE_NEGATIVE = 0x8000;

// Packs an average into 16 bits: bit 14 marks a value as present, bit 15 a negative one, and the
// low 14 bits hold the magnitude. A sum of -505 over 2 reports gives -252.5, cut to -252 and
// returned as 0xC0FC. The count must not be 0.
uint16_t rep_value(double sum, unsigned count)
{
    long avg = static_cast<long>(sum / (10.0 * count) * 10.0);  // truncated toward zero
    uint16_t v = REP_VALUE_PRESENT;
    if (avg < 0) v |= REP_VALUE_NEGATIVE;
    // Accepted reports reach at most 1000 in magnitude, so the 14-bit mask cuts nothing off their
    // average.
    return static_cast<uint16_t>(v | (static_cast<unsigned long>(std::labs(avg)) & 0x3FFF));
}

}  // namespace

void state_86box_clear()
{
    std::lock_guard<std::mutex> lock(g_86boxMutex);
    memset(g86BoxRepInfo, 0, sizeof(g86BoxRepInfo));
}

void sys_state_set_86box_rep_info(uint8_t rfId, tRfDev86BoxRepInfo repInfo)
{
    // A report for an id outside the table is dropped silently.
    if (rfId >= CNT_RF_DEV_MAX) return;
    std::lock_guard<std::mutex> lock(g_86boxMutex);
    g86BoxRepInfo[rfId] = repInfo;
}

StoreGuard<tRfDev86BoxRepTable> sys_state_get_86box_rep_info()
{
    return StoreGuard<tRfDev86BoxRepTable>(&g86BoxRepInfo, g_86boxMutex);
}

// With valid pointers the outputs are zeroed first, so they read 0 after a -1 for lack of reports.
// The value behind illuP stays 0 on success too.
int GetCentDevTemperatureAndHumidity(uint16_t* repTemperatureP, uint16_t* repHumidityP, uint32_t* illuP)
{
    if (repTemperatureP == nullptr || repHumidityP == nullptr || illuP == nullptr) return -1;
    *repTemperatureP = 0;
    *repHumidityP = 0;
    *illuP = 0;

    double tempSum = 0;
    double humiSum = 0;
    unsigned count = 0;
    {
        std::lock_guard<std::mutex> lock(g_86boxMutex);
        for (unsigned i = 2; i < CNT_RF_DEV_MAX; ++i) {
            tRfDev86BoxRepInfo& e = g86BoxRepInfo[i];
            if (e.infoValidF == eOS_FALSE) continue;
            // One quantity out of range discards the whole report. It is erased from the table, so
            // the box does not count again until a new report is stored.
            if (std::abs(e.temperature) > BOX_TEMPERATURE_LIMIT || std::abs(e.humidity) > BOX_HUMIDITY_LIMIT) {
                memset(&e, 0, sizeof(e));
                continue;
            }
            tempSum += e.temperature;
            humiSum += e.humidity;
            ++count;
        }
    }
    // Returning here also keeps rep_value from dividing by zero.
    if (count == 0) return -1;
    *repTemperatureP = rep_value(tempSum, count);
    *repHumidityP = rep_value(humiSum, count);
    return 0;
}
