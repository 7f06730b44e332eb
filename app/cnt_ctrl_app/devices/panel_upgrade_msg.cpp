#include "app/cnt_ctrl_app/devices/panel_upgrade_msg.h"

int SendMsgToPanelUpgrade(uint16_t type, const void* data, uint32_t length)
{
    (void)type;
    (void)data;
    (void)length;
    return -1;
}
