// Transfers on the processor's two I2C buses. Each bus has one lock held from
// setting the shared device address to the end of the transfer.
#include <cstdio>
#include <mutex>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/media_ctrl_info.h"
#include "lib/sys_services/sys_services.h"

namespace {

const RMuint32 kAddrPt2314 = 0x88;
const RMuint32 kAddrRtc = 0xA2;
const RMuint32 kAddrPca9545 = 0xE0;

std::mutex g_busMutex[2];

struct ruai2c_device* bus_device(int bus)
{
    return bus == 0 ? &gTarvoMediaPlayCtrlInfo.i2cDevice : &gTarvoMediaPlayCtrlInfo.i2cDevice1;
}

enum Kind { WRITE_SUB, READ_SUB, WRITE_NOSUB, READ_NOSUB };

// One transfer to the device at the 8-bit address addr8 on bus.
int transfer(int bus, RMuint32 addr8, Kind kind, uint8_t sub, uint8_t* data, uint32_t len)
{
    if (data == nullptr) return -1;
    std::lock_guard<std::mutex> lock(g_busMutex[bus]);
    struct ruai2c_device* dev = bus_device(bus);
    dev->I2CDevice.DevAddr = addr8;
    RMstatus st = RM_ERROR;
    switch (kind) {
    case WRITE_SUB:
        st = ruai2c_write_data(dev, sub, data, len);
        break;
    case READ_SUB:
        st = ruai2c_read_data(dev, sub, data, len);
        break;
    case WRITE_NOSUB:
        st = ruai2c_write_nosub(dev, data, len);
        break;
    case READ_NOSUB:
        st = ruai2c_read_nosub(dev, data, len);
        break;
    }
    return st == RM_OK ? 0 : -1;
}

int report(int rc, const char* text)
{
    if (rc != 0) {
        PrintErrorLine("%s", text);
    }
    return rc;
}

}  // namespace

int sigma_write_i2c_dev(uint8_t slaveAddr, uint8_t regAddr, const uint8_t* data, uint16_t len)
{
    if (data == nullptr) return -1;
    int rc = transfer(0, slaveAddr * 2u, WRITE_SUB, regAddr, const_cast<uint8_t*>(data), len);
    return report(rc, "sigma_write_i2c_dev fail\r");
}

int sigma_read_i2c_dev(uint8_t slaveAddr, uint8_t regAddr, uint8_t* data, uint16_t len)
{
    return transfer(0, slaveAddr * 2u, READ_SUB, regAddr, data, len);
}

int sigma_write_pt2314_cmd(uint8_t cmd)
{
    return transfer(0, kAddrPt2314, WRITE_NOSUB, 0, &cmd, 1);
}

int sigma_write_rtc(uint8_t regAddr, const uint8_t* data, uint8_t len)
{
    if (data == nullptr) return -1;
    int rc = transfer(0, kAddrRtc, WRITE_SUB, regAddr, const_cast<uint8_t*>(data), len);
    return report(rc, "ruai2c_write_data fail\r");
}

int sigma_read_rtc(uint8_t regAddr, uint8_t* data, uint8_t len)
{
    if (data == nullptr) return -1;
    return report(transfer(0, kAddrRtc, READ_SUB, regAddr, data, len), "sigma_read_rtc fail");
}

int sigma_write_i2c1_dev(uint8_t slaveAddr, uint8_t regAddr, const uint8_t* data, uint16_t len)
{
    if (data == nullptr) return -1;
    int rc = transfer(1, slaveAddr * 2u, WRITE_SUB, regAddr, const_cast<uint8_t*>(data), len);
    return report(rc, "sigma_write_i2c1_dev fail\r");
}

int sigma_read_i2c1_dev(uint8_t slaveAddr, uint8_t regAddr, uint8_t* data, uint16_t len)
{
    return transfer(1, slaveAddr * 2u, READ_SUB, regAddr, data, len);
}

int sigma_read_pca9545(uint8_t* byteOut)
{
    if (byteOut == nullptr) return -1;
    return report(transfer(1, kAddrPca9545, READ_NOSUB, 0, byteOut, 1), "sigma_read_pca9545 fail");
}

int sigma_write_pca9545(uint8_t byte)
{
    return report(transfer(1, kAddrPca9545, WRITE_NOSUB, 0, &byte, 1), "sigma_write_pca9545_cmd fail");
}
