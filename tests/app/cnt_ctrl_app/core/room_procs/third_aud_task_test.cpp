// External audio with its task running: the room's power-on queues the
// equipment's commands in order; a volume key during a broadcast is ignored.
#include <chrono>
#include <thread>

#include "app/cnt_ctrl_app/core/third_aud_ctrl.h"
#include "app/cnt_ctrl_app/devices/third_dev_com.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "tests/app/cnt_ctrl_app/core/room_procs/room_procs_fixture.h"
#include "tests/support/wait_until.h"

namespace {

class ThirdAudTaskTest : public UsbRoomTest {
   protected:
    void SetUp() override
    {
        UsbRoomTest::SetUp();
        adv([](cnt_sys_adv_cfg& a) { a.usb2SerialCtrlType = eUSB_SERIAL_CTRL_TYPE_THIRD_AUD; });
        third_aud_dev_cfg aud = *sys_get_third_aud_dev_cfg();
        aud.baud_rate = 5;
        aud.check_bit = 0;
        aud.main.enable = 1;
        aud.mic.enable = 0;
        slot(aud.system_cmd_pwron, {0x50});
        slot(aud.main.cmd_unmute, {0x55});
        slot(aud.main.cmd_pwron, {0x56});
        slot(aud.main.cmd_vol_up, {0x2B});
        slot(aud.main.cmd_vol_down, {0x2D});
        save_third_aud_dev_cfg(&aud);
        central_ctrl_cfg c = sys_cfg_get_sys_cfg_copy();
        c.external_amp_cfg = static_cast<uint8_t>(c.external_amp_cfg & ~0x40);  // no microphone linkage
        set_sys_cfg(&c);
        static bool started = false;
        if (!started) {
            ASSERT_EQ(CtrlThirdAudioModuleInit(), 0);
            // The task creates its queue once it runs; a message of no type probes it.
            testing::internal::CaptureStdout();
            const bool up = wait_until([] { return SendMsgToThirdAud(0, nullptr, 0) == 0; });
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(up);
            started = true;
        }
    }
    void TearDown() override
    {
        sys_reset_third_aud_stat(eTHIRD_AUD_DEV_ALL);
        UsbRoomTest::TearDown();
    }
    // What the equipment got once it has n bytes (or the deadline passed).
    // Read without a marker: the task's line settings may flush one.
    std::string equipment_got(size_t n)
    {
        usb_->wait_bytes(received_ + n, static_cast<int>(kWaitLimit.count()));
        const std::vector<uint8_t> got = usb_->take();
        received_ += got.size();
        return ProjectorSim::hex(got);
    }
    size_t received_ = 0;
};

TEST_F(ThirdAudTaskTest, PowerOnQueuesPowerUnmuteAndVolumeAndABroadcastIgnoresTheVolumeKeys)
{
    quiet([] { ProcCntThirdAudioAction(eTHIRD_AUD_DEV_ALL, eTHIRD_AUD_CTRL_SYSTEM_PWRON); });
    // System power-on goes out three times, then the main channel's unmute and power-on volume.
    EXPECT_EQ(equipment_got(5), "50 50 50 55 56");
    ASSERT_TRUE(wait_until([] { return sys_get_third_audio_state(eTHIRD_AUD_DEV_MAIN) == eTHIRD_AUD_STAT_ON; }));

    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_BRDCST);
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_THIRD_AUDIO_VOL_DOWN, {eTHIRD_AUD_DEV_MAIN}), eMGMR_DISPATCH_DONE);
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_PC);
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_THIRD_AUDIO_VOL_UP, {eTHIRD_AUD_DEV_MAIN}), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(equipment_got(1), "2B") << "the key during the broadcast (2D, queued first) is ignored";
}

}  // namespace
