// Start-up switches of the transparent serial transmission, from the side files.
#include <cstring>

#include "app/cnt_ctrl_app/store/srv_port_cfg_json.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "app/cnt_ctrl_app/store/store_state.h"

namespace {
// Derives two enable switches from whether side files can be read, and loads the serial port
// settings. Results go out through store_hooks, where a null hook is skipped, so hooks must be
// installed before these functions run.
const char* const THIRD_RF_DEV_JSON_FILE = "/opt/smp86xx/config/thirdRfDeviceCfgJson";
const char* const RS485_PORT_JSON_FILE = "/opt/smp86xx/config/rs485SerialPortCfgJson";

uint8_t side_file_set(const char* path)
{
    // A file whose whole text is null counts as not set, like one that does not open. An empty
    // file returns "" and counts as set.
    return load_cfg_from_file(path) != "null" ? 1 : 0;
}
}  // namespace

void init_transparent_transmission_enable()
{
    const StoreHooks& h = store_hooks();
    uint8_t thirdRf = side_file_set(THIRD_RF_DEV_JSON_FILE);
    uint8_t rs485 = side_file_set(RS485_PORT_JSON_FILE);
    if (h.setThirdRfDevCfgEnable != nullptr) h.setThirdRfDevCfgEnable(thirdRf);
    if (h.setRs485SerialCfgEnable != nullptr) h.setRs485SerialCfgEnable(rs485);
}

void init_rs485_serial_port_cfg()
{
    SerialPortCfgInfo portInfo;
    // The result of the load is not checked, so fields it leaves alone reach the hook as zero.
    memset(&portInfo, 0, sizeof(portInfo));
    LoadSerialPortJson(&portInfo);
    if (store_hooks().setRs485SerialPortCfg != nullptr) store_hooks().setRs485SerialPortCfg(&portInfo);
}
