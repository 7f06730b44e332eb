// Start-up switches of the transparent serial transmission, from the side files.
#include <cstring>

#include "app/cnt_ctrl_app/core/store_state.h"
#include "app/cnt_ctrl_app/devices/transparent_trans.h"
#include "app/cnt_ctrl_app/server/srv_port_cfg_json.h"

namespace
{
const char* const THIRD_RF_DEV_JSON_FILE = "/opt/smp86xx/config/thirdRfDeviceCfgJson";
const char* const RS485_PORT_JSON_FILE = "/opt/smp86xx/config/rs485SerialPortCfgJson";

uint8_t side_file_set(const char* path)
{
    return load_cfg_from_file(path) != "null" ? 1 : 0;
}
}  // namespace

void init_transparent_transmission_enable()
{
    set_third_rf_dev_cfg_enable(side_file_set(THIRD_RF_DEV_JSON_FILE));
    set_rs485_Serial_cfg_enable(side_file_set(RS485_PORT_JSON_FILE));
}

void init_rs485_serial_port_cfg()
{
    SerialPortCfgInfo portInfo;
    memset(&portInfo, 0, sizeof(portInfo));
    LoadSerialPortJson(&portInfo);
    set_rs485_serial_port_cfg(&portInfo);
}
