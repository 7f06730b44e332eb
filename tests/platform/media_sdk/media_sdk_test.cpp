/*
 * Checks that SDK calls end up on the simulated board: GPIO properties on its pins, register
 * writes in its log and I2C transfers on its devices. The fixture supplies the RUA instance, and
 * the tests compare what the calls return with the state of sim_board(). Wrong module ids, unknown
 * devices and null handles must give the stated error.
 */
#include <gtest/gtest.h>

#include "platform/board/sim/sim_board.h"
#include "platform/media_sdk/media_sdk.h"

namespace {

class MediaSdk : public testing::Test {
   protected:
    void SetUp() override
    {
        // The environment belongs to the whole process, so a value left there earlier would carry
        // over into these tests.
        unsetenv("BOARD_ROOT");
        ASSERT_EQ(RUACreateInstance(&rua, 0), RM_OK);
    }
    void TearDown() override { RUADestroyInstance(rua); }
    struct RUA* rua = nullptr;
};

}  // namespace

TEST_F(MediaSdk, SystemBlockPinsAreTheBoardsPins)
{
    SystemBlock_GPIO_type set = {9, 1};
    ASSERT_EQ(RUASetProperty(rua, SystemBlock, RMSystemBlockPropertyID_GPIO, &set, sizeof set, 0), RM_OK);
    // Read from the board itself and not through the SDK, which proves that the write got there.
    EXPECT_EQ(sim_board().pin_level(9), 1);
    // An input reads what the room drives.
    sim_board().pin_drive(15, 1);
    RMuint32 pin = 15, level = 0;
    ASSERT_EQ(RUAExchangeProperty(rua, SystemBlock, RMSystemBlockPropertyID_GPIOInput, &pin, sizeof pin, &level,
                                  sizeof level),
              RM_OK);
    EXPECT_EQ(level, 1u);
    // The property is the same, but 7 isn't the system block's module id, so the call is refused.
    EXPECT_EQ(RUASetProperty(rua, 7, RMSystemBlockPropertyID_GPIO, &set, sizeof set, 0), RM_NOT_IMPLEMENTED);
}

TEST_F(MediaSdk, RegisterBusNeedsAnOpenDevice)
{
    EXPECT_EQ(llad_open("1"), nullptr);
    EXPECT_EQ(gbus_open(nullptr), nullptr);
    // The handles build on each other: the bus is opened on the device "0", and so it is closed
    // before it.
    struct llad* l = llad_open("0");
    ASSERT_NE(l, nullptr);
    struct gbus* g = gbus_open(l);
    ASSERT_NE(g, nullptr);
    gbus_write_uint32(g, 0x26C00, 6);
    EXPECT_EQ(gbus_read_uint32(g, 0x26C00), 6u);
    EXPECT_EQ(sim_board().reg_log().back(), (std::pair<uint32_t, uint32_t>(0x26C00, 6)));
    gbus_close(g);
    llad_close(l);
}

TEST_F(MediaSdk, I2cModuleIdChoosesTheBus)
{
    struct ruai2c_device dev = {};
    dev.pRUA = rua;
    dev.I2CModuleID = I2C_MODULE_ID_BUS1;
    // Addresses are in 8-bit form, with the read/write bit as the lowest: 0xE0 stands for the
    // 7-bit address 0x70.
    dev.I2CDevice.DevAddr = 0xE0;
    RMuint8 b = 0x05;
    EXPECT_EQ(ruai2c_write_nosub(&dev, &b, 1), RM_OK);
    EXPECT_EQ(sim_board().pca9545_control(), 0x05);
    // The same address on bus 0 has no device.
    dev.I2CModuleID = I2C_MODULE_ID_BUS0;
    EXPECT_EQ(ruai2c_write_nosub(&dev, &b, 1), RM_ERROR);
    dev.I2CDevice.DevAddr = 0xA2;
    RMuint8 regs[2] = {};
    EXPECT_EQ(ruai2c_read_data(&dev, 7, regs, 2), RM_OK);
    EXPECT_EQ(regs[0], 0x81);  // power-on calendar: January, century bit
    // An unknown module id gives the same status as a null device.
    dev.I2CModuleID = 0x123;
    EXPECT_EQ(ruai2c_read_data(&dev, 7, regs, 2), RM_FATALINVALIDPOINTER);
    EXPECT_EQ(ruai2c_read_data(nullptr, 7, regs, 2), RM_FATALINVALIDPOINTER);
}
