// The manager's transparent-transmission messages: a server command reaches
// the RS485 line only in RS485 mode with both switches on and a sane length.
#include <memory>

#include "app/cnt_ctrl_app/devices/transparent_trans.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/mgmr_fixture.h"
#include "tests/sim/projector/projector_sim.h"

namespace {

// Sends transparent-transmission commands through CntCtrlRcvMsgProc and reads back what arrived at
// a simulated device on /dev/ttyUSB0. SetUp opens each gate on the way (port type, line settings,
// both switches), so that the test can close one at a time and open it again. sent() joins the
// steps: it dispatches a command and returns the written bytes as hex, where an empty string means
// that nothing reached the line.
class MgmrAuxTest : public MgmrTest {
   protected:
    std::unique_ptr<ProjectorSim> line_;

    void SetUp() override
    {
        MgmrTest::SetUp();
        root_.write("/dev/.keep", "");
        // A port still open from earlier would not lead to the new simulator, so it is closed
        // before the device appears.
        UsbComClose();
        line_ = std::make_unique<ProjectorSim>(root_.at("/dev/ttyUSB0"));
        ASSERT_TRUE(line_->ok());
        usb_mode(eUSB_SERIAL_CTRL_TYPE_RS485_ENV_PARA);
        const SerialPortCfgInfo line = {0, 5, 1, 0};
        set_rs485_serial_port_cfg(&line);
        switches(1);
    }
    void TearDown() override
    {
        // Undone in reverse: the port is closed before the simulator behind it goes away, and the
        // base fixture comes last.
        switches(0);
        UsbComClose();
        line_.reset();
        MgmrTest::TearDown();
    }
    static void switches(uint8_t on)
    {
        set_third_rf_dev_cfg_enable(on);
        set_rs485_Serial_cfg_enable(on);
    }
    static void usb_mode(uint8_t type)
    {
        cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
        adv.usb2SerialCtrlType = type;
        save_sys_adv_cfg(&adv);
    }
    static std::vector<uint8_t> command(uint8_t id, uint32_t len)
    {
        tTransparentTransmissionCmd c = {};
        c.id = id;
        c.resIndex = 9;
        c.len = len;
        // The whole buffer is filled whatever len says, so a length of 2 must send exactly A0 A1.
        for (uint32_t i = 0; i < sizeof c.cmd; ++i) c.cmd[i] = static_cast<uint8_t>(0xA0 + i);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&c);
        return std::vector<uint8_t>(p, p + sizeof c);
    }
    std::string sent(uint16_t type, const std::vector<uint8_t>& data)
    {
        OwnedMsg m(type, eMSG_SRC_TYPE_MQTT, data);
        // A refused command also ends as DONE, so only the written bytes tell the two apart.
        EXPECT_EQ(CntCtrlRcvMsgProc(m.msg), eMGMR_DISPATCH_DONE);
        return ProjectorSim::hex(line_->take_written());
    }
};

TEST_F(MgmrAuxTest, CommandsGoOutOnlyInRs485ModeWithBothSwitchesOn)
{
    const uint16_t kCmd = eSVC_MSG_TYPE_SET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_CMD;
    EXPECT_EQ(sent(kCmd, command(7, 2)), "A0 A1");
    EXPECT_EQ(GetTransparentTransmissionId(), 7);
    EXPECT_EQ(GetTransparentTransmissionResIndex(), 9u);

    set_rs485_Serial_cfg_enable(0);
    EXPECT_EQ(sent(kCmd, command(8, 2)), "");
    set_rs485_Serial_cfg_enable(1);
    usb_mode(eUSB_SERIAL_CTRL_TYPE_THIRD_AUD);
    EXPECT_EQ(sent(kCmd, command(8, 2)), "");
    usb_mode(eUSB_SERIAL_CTRL_TYPE_RS485_ENV_PARA);
    EXPECT_EQ(GetTransparentTransmissionId(), 7) << "not stored either";

    testing::internal::CaptureStdout();
    EXPECT_EQ(sent(kCmd, command(9, 257)), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error:  ", 0), 0u);
    EXPECT_EQ(GetTransparentTransmissionId(), 7) << "a refused command is not the last";
    // 256 is the longest accepted length: two digits per byte and a space between bytes make 767
    // characters.
    EXPECT_EQ(sent(kCmd, command(9, 256)).size(), 256u * 3 - 1);
    EXPECT_EQ(mgmr_calls_joined(), "") << "nothing published";
}

}  // namespace
