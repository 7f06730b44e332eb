#include "app/cnt_ctrl_app/lan/web_passwd.h"

void procResetWebPasswdCmd(const uint8_t* data, uint32_t length)
{
    (void)data;
    (void)length;
}
