// Transparent serial transmission: switches and RS485 line settings.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/srv_port_cfg_json.h"

void set_third_rf_dev_cfg_enable(uint8_t able);
void set_rs485_Serial_cfg_enable(uint8_t able);
void set_rs485_serial_port_cfg(const SerialPortCfgInfo* dataP);
