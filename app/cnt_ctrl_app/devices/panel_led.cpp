#include "app/cnt_ctrl_app/devices/panel_led.h"

void CntCtrlSetLed(int led, uint8_t status)
{
    (void)led;
    (void)status;
}

void RfDevHbTimerProc() {}
