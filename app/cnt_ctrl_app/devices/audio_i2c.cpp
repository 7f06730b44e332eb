// I2C wrappers of the audio processors, the display EDID memory, the PCA9545
// switch and the HDMI switch registers.
#include <cstdio>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "lib/sys_services/sys_services.h"

namespace {
const uint8_t kEdidMemory = 80;  // 7-bit, behind the PCA9545
}

int write_pt2314_cmd(uint8_t cmd)
{
    if (sigma_write_pt2314_cmd(cmd) != 0) {
        PrintErrorLine("Write write_pt2314_cmd fail! \r");
        return -1;
    }
    return 0;
}

int CntReadHdmiEdidInfo(uint8_t* dataP, uint16_t dataLen)
{
    if (sigma_read_i2c1_dev(kEdidMemory, 0, dataP, dataLen) != 0) {
        PrintErrorLine("CntReadHdmiEdidInfo fail\r");
        return -1;
    }
    return 0;
}

int CntReadPca9545(uint8_t* dataP)
{
    if (sigma_read_pca9545(dataP) != 0) {
        PrintErrorLine("Read pca9545 fail! device\r");
        return -1;
    }
    return 0;
}

int CntWritePca9545(uint8_t data)
{
    if (sigma_write_pca9545(data) != 0) {
        PrintErrorLine("Write pca9545 fail! device\r");
        return -1;
    }
    return 0;
}

int read_video_switch_i2c_reg(uint8_t slaveAddr, uint8_t reg, uint8_t* dataP, uint16_t dataLen)
{
    if (sigma_read_i2c_dev(slaveAddr, reg, dataP, dataLen) != 0) {
        PrintErrorLine("read_video_switch_i2c_reg fail! device\r");
        return -1;
    }
    return 0;
}

int write_video_switch_i2c_reg(uint8_t slaveAddr, uint8_t reg, const uint8_t* dataP, uint16_t dataLen)
{
    if (sigma_write_i2c_dev(slaveAddr, reg, dataP, dataLen) != 0) {
        PrintErrorLine("write_video_switch_i2c_reg fail! device\r");
        return -1;
    }
    return 0;
}
