// JSON texts of the LAN reports (command 79) and the RF name map of the info
// replies.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "lib/records/records.h"

// 32 entries of 20 bytes: UTF-8 name (16 bytes), device type big-endian.
constexpr unsigned LAN_RF_NAME_MAP_LEN = 640;

// Each builds its JSON text (json-c spaced form) into cfgDataP when it is
// shorter than *dataLenP; then *dataLenP becomes the text length + 1 and the
// result is 0. Otherwise nothing is copied and the result is -1.
int GenCommCfgForAirModelCfg(tRfAirModelCfg rfAirModelCfg, char* cfgDataP, uint16_t* dataLenP);
int GenCommCfgForThirdRecCfg(cnt_rec_dev_cfg thirdRecCfg, char* cfgDataP, uint16_t* dataLenP);
// Fills the 640-byte RF name map; names of empty entries leave dataP as it was.
void RetSrvGetDevNameMapping(uint8_t* dataP);
