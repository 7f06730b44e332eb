#include "app/cnt_ctrl_app/devices/transparent_trans.h"

// Not built yet: the transparent transmission takes no settings.
void set_third_rf_dev_cfg_enable(uint8_t able)
{
    (void)able;
}

void set_rs485_Serial_cfg_enable(uint8_t able)
{
    (void)able;
}

void set_rs485_serial_port_cfg(const SerialPortCfgInfo* dataP)
{
    (void)dataP;
}
