// The external recorder's and audio equipment's stored commands: on the
// USB-serial port, through the decoder board, and the audio task's rules.
#include <chrono>
#include <thread>

#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/third_dev_com.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "tests/app/cnt_ctrl_app/devices/usb_serial/usb_port_fixture.h"
#include "tests/sim/panel/panel_sim.h"

namespace {

// The gaps are kept: the next command's settings would flush what the peer
// has not read yet.
std::vector<uint32_t> g_sleeps;
void record_sleep(uint32_t ms)
{
    g_sleeps.push_back(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Writes a command in its stored form: a length byte, the bytes, then zeros, so AA BB becomes 02
// AA BB 00 and so on. The bytes must fit in the slot less one for the length. An empty command is
// length 0, and the copy is skipped for it.
void put_cmd(uint8_t* slot, const Bytes& bytes)
{
    memset(slot, 0, REC_CMD_SLOT_32);
    slot[0] = static_cast<uint8_t>(bytes.size());
    if (!bytes.empty()) memcpy(slot + 1, bytes.data(), bytes.size());
}

// Starts each test from stored recorder and audio settings with known commands, on top of the port
// set-up of UsbPortTest. The channel states are shared by the whole process, so they are reset at
// the end and cannot leak into the next test.
class ThirdDevCom : public UsbPortTest {
   protected:
    void SetUp() override
    {
        UsbPortTest::SetUp();
        g_sleeps.clear();
        // The stored settings are copied, changed and saved back, so fields not named here keep
        // their values.
        cnt_rec_dev_cfg rec = *sys_cfg_get_third_rec_cfg();
        rec.recEnFlag = 1;
        rec.baud_rate = 5;
        rec.check_bit = 0;
        put_cmd(rec.cmd_open, {0xAA, 0xBB});
        save_sys_third_rec_cfg(&rec);
        third_aud_dev_cfg aud = *sys_get_third_aud_dev_cfg();
        aud.baud_rate = 5;
        aud.check_bit = 0;
        aud.main.enable = 1;
        aud.mic.enable = 1;
        put_cmd(aud.system_cmd_pwron, {0x50, 0x4F});
        // Left empty on purpose: the channel test uses it to see how a command without bytes is
        // treated.
        put_cmd(aud.main.cmd_vol_up, {});
        put_cmd(aud.mic.cmd_vol_up, {0x4D, 0x2B});
        save_third_aud_dev_cfg(&aud);
    }
    void TearDown() override
    {
        sys_reset_third_aud_stat(eTHIRD_AUD_DEV_ALL);
        UsbPortTest::TearDown();
    }
    static void handle(uint16_t type, std::initializer_list<uint8_t> data = {})
    {
        tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_MGMT, type, static_cast<uint32_t>(data.size()));
        std::copy(data.begin(), data.end(), msg->data);
        // Handles the message on the test's own thread, so the effects are complete on return and
        // no audio task has to run. The message still belongs to the caller afterwards and is
        // freed here.
        ProcThirdAudCtrlMsg(msg, record_sleep);
        FreeSvcMsg(msg);
    }
};

TEST_F(ThirdDevCom, RecorderCommandsOnTheUsbPort)
{
    usb_mode(eUSB_SERIAL_CTRL_TYPE_THIRD_REC);
    plug();
    EXPECT_EQ(CntCtrlSendRecCmdByCom(0), 0);
    // Only the command bytes go out; the length byte of the slot stays behind.
    EXPECT_EQ(ProjectorSim::hex(peer->take_written()), "AA BB");
    EXPECT_EQ(peer->speed(), B9600);
    EXPECT_EQ(CntCtrlSendRecCmdByCom(6), 0) << "no such command: nothing";

    cnt_rec_dev_cfg rec = *sys_cfg_get_third_rec_cfg();
    rec.recEnFlag = 0;
    save_sys_third_rec_cfg(&rec);
    EXPECT_EQ(CntCtrlSendRecCmdByCom(0), -1);
    EXPECT_TRUE(peer->take_written().empty());

    // Enabled again, so that the next failure can be due only to the missing adapter.
    rec.recEnFlag = 1;
    save_sys_third_rec_cfg(&rec);
    peer.reset();
    EXPECT_EQ(CntCtrlSendRecCmdByCom(0), -1) << "no adapter";
}

TEST_F(ThirdDevCom, RecorderCommandsThroughTheDecoderBoard)
{
    // The panel link is process-wide state, so it is reset before the test opens its port and
    // again at the end.
    PanelLinkReset();
    PanelSim panel(root_.at("/dev/ttyS1"));
    ASSERT_TRUE(panel.ok());
    panel.set_answer_queries(false);
    ASSERT_EQ(PanelLinkOpenPort(), 0);
    CntSetBoardVersion(6);  // V3.1
    adv([](cnt_sys_adv_cfg& c) {
        // Both routes are configured at once, which is what lets the test show that the decoder
        // board takes the command and the USB port stays quiet.
        c.extComCtrlType = 2;
        c.usb2SerialCtrlType = eUSB_SERIAL_CTRL_TYPE_THIRD_REC;
    });
    plug();
    EXPECT_EQ(CntCtrlSendRecCmdByCom(0), 0);
    ASSERT_TRUE(panel.wait_frames(1, 10000));
    // 05 and 00 agree with the baud_rate and check_bit set in SetUp; after them comes the slot
    // from its length byte on, 02 AA BB, followed by zeros.
    EXPECT_EQ(PanelSim::hex(panel.frames()[0]), "08 36 05 00 02 AA BB 00 00");
    EXPECT_TRUE(peer->take_written().empty()) << "not on the USB port as well";
    PanelLinkReset();
}

TEST_F(ThirdDevCom, AudioPowerOnTriesThreeTimesAndSetsTheChannels)
{
    usb_mode(eUSB_SERIAL_CTRL_TYPE_THIRD_AUD);
    handle(eTHIRD_AUD_MSG_TYPE_SYSTEM_PWRON);  // no adapter
    EXPECT_TRUE(g_sleeps.empty()) << "no waits after failed tries";
    EXPECT_EQ(sys_get_third_audio_state(eTHIRD_AUD_DEV_MAIN), eTHIRD_AUD_STAT_OFF);
    EXPECT_EQ(sys_get_third_audio_state(eTHIRD_AUD_DEV_MIC), eTHIRD_AUD_STAT_OFF);

    plug();
    handle(eTHIRD_AUD_MSG_TYPE_SYSTEM_PWRON);
    // The command goes out three times even when the first one succeeds, with a 200 ms pause after
    // each.
    EXPECT_EQ(ProjectorSim::hex(peer->take_written()), "50 4F 50 4F 50 4F");
    EXPECT_EQ(g_sleeps, (std::vector<uint32_t>{200, 200, 200}));
    EXPECT_EQ(sys_get_third_audio_state(eTHIRD_AUD_DEV_MAIN), eTHIRD_AUD_STAT_ON);
    EXPECT_EQ(sys_get_third_audio_state(eTHIRD_AUD_DEV_MIC), eTHIRD_AUD_STAT_ON);
}

TEST_F(ThirdDevCom, ChannelCommandsOnlyWhileTheChannelIsOn)
{
    usb_mode(eUSB_SERIAL_CTRL_TYPE_THIRD_AUD);
    plug();
    // The states are set directly, without a power-on, so the channels can differ: main on,
    // microphone off.
    sys_set_third_audio_state(eTHIRD_AUD_DEV_MAIN, eTHIRD_AUD_STAT_ON);
    sys_set_third_audio_state(eTHIRD_AUD_DEV_MIC, eTHIRD_AUD_STAT_OFF);
    handle(eTHIRD_AUD_MSG_TYPE_VOL_UP, {eTHIRD_AUD_DEV_MIC});
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_TRUE(peer->take_written().empty()) << "the microphone channel is off";

    // Main is on, so its empty command passes the channel check and gets the usual pause, yet
    // nothing reaches the port.
    handle(eTHIRD_AUD_MSG_TYPE_VOL_UP);  // channel 0 when no data
    EXPECT_EQ(g_sleeps, std::vector<uint32_t>{200}) << "an empty command counts as sent";
    EXPECT_TRUE(peer->take_written().empty());

    sys_set_third_audio_state(eTHIRD_AUD_DEV_MIC, eTHIRD_AUD_STAT_ON);
    handle(eTHIRD_AUD_MSG_TYPE_VOL_UP, {eTHIRD_AUD_DEV_MIC});
    EXPECT_EQ(ProjectorSim::hex(peer->take_written()), "4D 2B");

    EXPECT_EQ(CntCtrlSendAudCmdByCom(eTHIRD_AUD_DEV_ALL, eTHIRD_AUD_CMD_VOL_UP), -1) << "all: system commands only";
    // There is no channel 3, so the call fails before any command is looked at for sending.
    EXPECT_EQ(CntCtrlSendAudCmdByCom(3, eTHIRD_AUD_CMD_VOL_UP), -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SendMsgToThirdAud(eTHIRD_AUD_MSG_TYPE_MUTE, nullptr, 0), -1) << "the task is not started";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:  Send msg fail!\r");
}

}  // namespace
