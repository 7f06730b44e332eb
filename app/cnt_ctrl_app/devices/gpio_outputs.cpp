// GPIO inputs and outputs by name, over the board pin layer.
#include <cstdio>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/state_types.h"
#include "lib/sys_services/sys_services.h"

namespace {

// ePrjInputType values.
const int kInputPc = 1, kInputLaptop = 2, kInputVdp = 3, kInputVideo = 4;

bool board_is(eCntArchType a, eCntArchType b)
{
    return GetCntArchType() == a || GetCntArchType() == b;
}

}  // namespace

int GetCntCtrlGpioValue(int gpioType, int* valueP)
{
    if (gpioType < 0 || gpioType >= 32) {
        PrintErrorLine("get gpio %d error\r\n", gpioType);
        return -1;
    }
    if (GetSigmaGpioInputValue(gpioType, valueP) != 0) {
        PrintErrorLine("SetCntGpioOut ioctl fail\r");
        return -1;
    }
    return 0;
}

int SetCntGpioOut(int outType, int cmd)
{
    if (outType < 0 || outType > 17 || (cmd != 0 && cmd != 1)) return -1;
    if (SetSigmaGpioOut(outType, cmd) != 0) {
        PrintErrorLine("SetCntGpioOut ioctl fail\r");
        return -1;
    }
    return 0;
}

eOsBool AllinPcIsOpen()
{
    int v = 0;
    if (GetCntCtrlGpioValue(eGPIO_INOUT_TYPE_PC_PWR_ST, &v) != 0) return eOS_FALSE;
    return v != 0 ? eOS_TRUE : eOS_FALSE;
}

void CntPrjUartOutSelect(eOsBool action)
{
    if (!board_is(CNT_ARCH_TYPE_NEW_V30_VTX, CNT_ARCH_TYPE_ALL_IN_PC_V20)) return;
    SetCntGpioOut(eGPIO_OUT_TYPE_MON_VGA_SEL_0, action == eOS_TRUE ? 0 : 1);
}

void CntMonVagInputSelect(int inputType)
{
    if (board_is(CNT_ARCH_TYPE_NEW_V30_VTX, CNT_ARCH_TYPE_ALL_IN_PC_V20)) return;
    if (inputType == kInputPc) {
        SetCntGpioOut(eGPIO_OUT_TYPE_MON_VGA_SEL_0, 0);
        SetCntGpioOut(eGPIO_OUT_TYPE_MON_VGA_SEL_1, 0);
    } else if (inputType == kInputVdp) {
        SetCntGpioOut(eGPIO_OUT_TYPE_MON_VGA_SEL_0, 0);
        SetCntGpioOut(eGPIO_OUT_TYPE_MON_VGA_SEL_1, 1);
    }
}

void CntPrjVgaInputSelect(int inputType)
{
    eCntArchType a = GetCntArchType();
    if (a == CNT_ARCH_TYPE_ALL_IN_PC || a == CNT_ARCH_TYPE_NEW_V30_VTX || a == CNT_ARCH_TYPE_ALL_IN_PC_V20) return;
    int sel0, sel1;
    if (inputType == kInputPc) {
        sel0 = 0, sel1 = 0;
    } else if (inputType == kInputLaptop) {
        sel0 = 1, sel1 = 0;
    } else if (inputType == kInputVdp) {
        sel0 = 0, sel1 = 1;
    } else if (inputType == kInputVideo) {
        sel0 = 1, sel1 = 1;
    } else {
        return;
    }
    SetCntGpioOut(eGPIO_OUT_TYPE_PROJ_VGA_SEL_0, sel0);
    SetCntGpioOut(eGPIO_OUT_TYPE_PROJ_VGA_SEL_1, sel1);
}

void CntGpioVgaOutCtrl(int outType, int ctrlType)
{
    int level = ctrlType == eCTRL_OUTPUT_ENABLE ? 0 : 1;
    if (outType == eVGA_Ctrl_TYPE_PROJECT) {
        SetCntGpioOut(eGPIO_OUT_TYPE_PROJ_VGA_OUT_CTRL, level);
    } else if (outType == eVGA_Ctrl_TYPE_MONITOR && GetCntArchType() != CNT_ARCH_TYPE_ALL_IN_PC_V20) {
        SetCntGpioOut(eGPIO_OUT_TYPE_MON_VGA_OUT_CTRL, level);
    }
}

void CntSelectAudioChip(int chip)
{
    if (chip == PT2314_CHIP_NONE) {
        SetCntGpioOut(eGPIO_OUT_TYPE_I2C_CS1, 1);
        SetCntGpioOut(eGPIO_OUT_TYPE_I2C_CS0, 1);
    } else if (chip == PT2314_CHIP_A) {
        SetCntGpioOut(eGPIO_OUT_TYPE_I2C_CS1, 0);
        SetCntGpioOut(eGPIO_OUT_TYPE_I2C_CS0, 1);
    } else if (chip == PT2314_CHIP_B) {
        SetCntGpioOut(eGPIO_OUT_TYPE_I2C_CS1, 1);
        SetCntGpioOut(eGPIO_OUT_TYPE_I2C_CS0, 0);
    }
}

void gpio_set_all_in_pc_pwr(int status)
{
    SetCntGpioOut(eGPIO_OUT_TYPE_EXT_PC_PWR, status == 1 ? 1 : 0);
}

void gpio_set_extend_dev(int dev, int status)
{
    int level = status == 1 ? 1 : 0;
    if (dev == 0) {
        SetCntGpioOut(eGPIO_OUT_TYPE_EXT_DEV_PWR0, level);
    } else if (dev == 1) {
        SetCntGpioOut(eGPIO_OUT_TYPE_EXT_DEV_PWR1, level);
    } else if (dev == 2) {
        SetCntGpioOut(eGPIO_OUT_TYPE_SCR_DOWN, 0);
        SetCntGpioOut(eGPIO_OUT_TYPE_SCR_UP, level);
    }
}

void gpio_scrn_scroll_up()
{
    SetCntGpioOut(eGPIO_OUT_TYPE_SCR_DOWN, 0);
    SetCntGpioOut(eGPIO_OUT_TYPE_SCR_UP, 1);
}

void gpio_scrn_scroll_down()
{
    SetCntGpioOut(eGPIO_OUT_TYPE_SCR_UP, 0);
    SetCntGpioOut(eGPIO_OUT_TYPE_SCR_DOWN, 1);
}

void gpio_scrn_scroll_stop()
{
    SetCntGpioOut(eGPIO_OUT_TYPE_SCR_DOWN, 0);
    SetCntGpioOut(eGPIO_OUT_TYPE_SCR_UP, 0);
}
