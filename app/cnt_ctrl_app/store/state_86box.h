// RF wall-box reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/state_rf.h"
#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

struct tRfDev86BoxRepInfo {
    eOsBool infoValidF;
    int16_t temperature;
    int16_t humidity;
};
typedef tRfDev86BoxRepInfo tRfDev86BoxRepTable[CNT_RF_DEV_MAX];

void sys_state_set_86box_rep_info(uint8_t rfId, tRfDev86BoxRepInfo repInfo);
StoreGuard<tRfDev86BoxRepTable> sys_state_get_86box_rep_info();
// Average of the valid wall-box reports of RF ids 2..31; 0, or -1.
int GetCentDevTemperatureAndHumidity(uint16_t* repTemperatureP, uint16_t* repHumidityP, uint32_t* illuP);
