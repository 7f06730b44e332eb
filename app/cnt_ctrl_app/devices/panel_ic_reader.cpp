#include "app/cnt_ctrl_app/devices/panel_ic_reader.h"

void init_pn532_drv() {}

int getPanelIcId(uint8_t* buf, int size)
{
    (void)buf;
    (void)size;
    return 0;
}

void SendPn532RetDataToNfcLib(const uint8_t* data, uint32_t len)
{
    (void)data;
    (void)len;
}
