#include "app/cnt_ctrl_app/devices/usb_serial.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"

// Not built yet: the USB-serial port does nothing.
int CtrlUsbToSerialModuleInit()
{
    return 0;
}

int AdjustComPortPara(uint8_t baudRate, uint8_t evenOddBit, uint8_t stopBit, uint8_t dataBit)
{
    (void)baudRate;
    (void)evenOddBit;
    (void)stopBit;
    (void)dataBit;
    return -1;
}

void CntCtrlSendInfoToUsbComPort(const uint8_t* p_dat, uint32_t dat_len)
{
    (void)p_dat;
    (void)dat_len;
}
