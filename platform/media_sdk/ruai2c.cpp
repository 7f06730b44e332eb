// I2C transfers of the processor's two bus modules, over the board interface.
#include "platform/media_sdk/ruai2c.h"
#include "platform/board/board.h"

namespace {

// Bus number of a device description, or -1.
int bus_of(const struct ruai2c_device* pDev)
{
    // A null description and one without a RUA give the same -1 as an unknown module id, so
    // callers need just one test, bus < 0.
    if (pDev == nullptr || pDev->pRUA == nullptr) return -1;
    if (pDev->I2CModuleID == I2C_MODULE_ID_BUS0) return 0;
    if (pDev->I2CModuleID == I2C_MODULE_ID_BUS1) return 1;
    return -1;
}

// Folds the board layer's return code into two values: 0 is success and anything else becomes
// RM_ERROR, so the exact code does not reach the caller.
RMstatus result(int rc)
{
    return rc == 0 ? RM_OK : RM_ERROR;
}

}  // namespace

RMstatus ruai2c_write_data(struct ruai2c_device* pDev, RMuint8 subAddress, const RMuint8* pData, RMuint32 length)
{
    int bus = bus_of(pDev);
    // This test must come before the transfer, which reads pDev unchecked. An unknown module id is
    // also answered with RM_FATALINVALIDPOINTER, and a null pData is refused even for length 0.
    if (bus < 0 || pData == nullptr) return RM_FATALINVALIDPOINTER;
    return result(board_i2c_write(bus, static_cast<uint8_t>(pDev->I2CDevice.DevAddr), &subAddress, pData, length));
}

RMstatus ruai2c_read_data(struct ruai2c_device* pDev, RMuint8 subAddress, RMuint8* pData, RMuint32 length)
{
    int bus = bus_of(pDev);
    if (bus < 0 || pData == nullptr) return RM_FATALINVALIDPOINTER;
    return result(board_i2c_read(bus, static_cast<uint8_t>(pDev->I2CDevice.DevAddr), &subAddress, pData, length));
}

RMstatus ruai2c_write_nosub(struct ruai2c_device* pDev, const RMuint8* pData, RMuint32 length)
{
    int bus = bus_of(pDev);
    if (bus < 0 || pData == nullptr) return RM_FATALINVALIDPOINTER;
    // Null stands where the _data calls pass the address of subAddress; that is the only
    // difference between the two kinds of transfer.
    return result(board_i2c_write(bus, static_cast<uint8_t>(pDev->I2CDevice.DevAddr), nullptr, pData, length));
}

RMstatus ruai2c_read_nosub(struct ruai2c_device* pDev, RMuint8* pData, RMuint32 length)
{
    int bus = bus_of(pDev);
    if (bus < 0 || pData == nullptr) return RM_FATALINVALIDPOINTER;
    return result(board_i2c_read(bus, static_cast<uint8_t>(pDev->I2CDevice.DevAddr), nullptr, pData, length));
}
