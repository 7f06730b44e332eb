#include "app/cnt_ctrl_app/store/srv_port_cfg_json.h"

// Not built yet: the JSON side file is not read; the record stays as given.
void LoadSerialPortJson(SerialPortCfgInfo* portInfo)
{
    (void)portInfo;
}
