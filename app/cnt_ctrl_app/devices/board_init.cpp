#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/media_ctrl_info.h"
#include "lib/sys_services/sys_services.h"

namespace {

void fill_bus(struct ruai2c_device* bus, RMuint32 moduleId, RMuint32 clockPin, RMuint32 dataPin)
{
    bus->pRUA = gpRUAP;
    bus->I2CModuleID = moduleId;
    bus->I2CDevice.APIVersion = 1;
    bus->I2CDevice.Clock = clockPin;
    bus->I2CDevice.Data = dataPin;
    bus->I2CDevice.Delay = 10;
    bus->I2CDevice.Speed = 100;
    bus->I2CDevice.DevAddr = 0;
}

}  // namespace

void InitSigmaFirstInfo()
{
    tArvoMediaPlayCtrlInfo& info = gTarvoMediaPlayCtrlInfo;
    memset(&info, 0, sizeof info);
    gpRUAP = nullptr;
    RMstatus status = RUACreateInstance(&gpRUAP, 0);
    if (status != RM_OK) {
        printf("Error creating RUA instance (%s)\n", RMstatusToString(status));
        gpRUAP = nullptr;
        return;
    }
    MutexCreate(&info.hardMutex);
    SetBoardSysTimeSource(sigma_init_sys_time);

    info.pllad = llad_open("0");
    if (info.pllad == nullptr) {
        PrintErrorLine("cant open llad");
    } else {
        info.pgbus = gbus_open(info.pllad);
        if (info.pgbus == nullptr) {
            PrintErrorLine("cant open pgbus");
            llad_close(info.pllad);
            info.pllad = nullptr;
        }
    }

    fill_bus(&info.i2cDevice, I2C_MODULE_ID_BUS0, 0, 1);
    fill_bus(&info.i2cDevice1, I2C_MODULE_ID_BUS1, 10, 11);

    sigma_board_set_uart_gpio(SIGMA_PIN_MODE_GPIO, SIGMA_PIN_DIR_IN, 6, 1, 0);
    sigma_board_set_uart_gpio(SIGMA_PIN_MODE_GPIO, SIGMA_PIN_DIR_OUT, 2, 1, 0);
    sigma_board_set_uart_gpio(SIGMA_PIN_MODE_GPIO, SIGMA_PIN_DIR_OUT, 3, 1, 0);
    sigma_board_set_uart_gpio(SIGMA_PIN_MODE_GPIO, SIGMA_PIN_DIR_OUT, 5, 0, 0);
    sigma_board_set_uart_gpio(SIGMA_PIN_MODE_GPIO, SIGMA_PIN_DIR_OUT, 1, 1, 1);
    sigma_board_set_eth1_gpio(SIGMA_PIN_DIR_IN, 67, 0);
    sigma_board_set_eth1_gpio(SIGMA_PIN_DIR_OUT, 65, 1);
    sigma_board_set_eth1_gpio(SIGMA_PIN_DIR_OUT, 66, 1);
    sigma_board_set_eth1_gpio(SIGMA_PIN_DIR_IN, 69, 0);
    sigma_board_set_eth1_gpio(SIGMA_PIN_DIR_IN, 70, 0);
    sigma_board_set_eth1_gpio(SIGMA_PIN_DIR_IN, 68, 0);
    sigma_board_set_eth1_gpio(SIGMA_PIN_DIR_IN, 57, 1);
    const int inputs[] = {64, 62, 61, 59, 54, 63};
    for (int pin : inputs) sigma_board_set_eth1_gpio(SIGMA_PIN_DIR_IN, pin, 0);
}
