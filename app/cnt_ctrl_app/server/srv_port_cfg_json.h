// VLAN, PC-link and RS485 port JSON of the server link.
#pragma once

#include "app/cnt_ctrl_app/devices/transparent_trans.h"

// Fills portInfo from /opt/smp86xx/config/rs485SerialPortCfgJson.
void LoadSerialPortJson(SerialPortCfgInfo* portInfo);
