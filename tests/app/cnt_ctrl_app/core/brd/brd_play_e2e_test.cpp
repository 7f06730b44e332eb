// The whole road of an audio broadcast: the server's start message reaches
// the manager, the real receiver task opens the real audio plug-in on the
// session's group, a tone sent as raw-PCM datagrams plays into the stand-in's
// WAV output, and the server's stop closes the player once.
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <thread>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/panel_tx_brd.h"
#include "app/multi_media_app/media_hooks.h"
#include "platform/media_sdk/audio_sim.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/app/cnt_ctrl_app/core/brd/brd_room_fixture.h"
#include "tests/sim/brd_sender/brd_sender.h"
#include "tests/support/net_ns.h"
#include "tests/support/pcm_analysis.h"

namespace {

class BrdPlayE2eTest : public BrdRoomTest {
   protected:
    void SetUp() override
    {
        // The namespace before any thread starts; multicast stays on its loopback.
        ASSERT_TRUE(enter_own_net_ns());
        ASSERT_EQ(system("ip link set lo multicast on && ip route replace 224.0.0.0/4 dev lo"), 0);
        BrdRoomTest::SetUp();
        open_manager_queue();
        media_sdk_sim::reset();
        media_sdk_sim::audio_reset();
        media_sdk_sim::set_plugin(RMFP_application_type_TARVO_AUDIO, nullptr);
        quiet([] {
            InitSigmaFirstInfo();
            InitTarvoMediaPlayCrtlInfo();
        });
        MediaHooks hooks = {};
        hooks.CntCtrlSendBrdSessionCmd = CntCtrlSendBrdSessionCmd;
        hooks.CntCtrlSendBrdContentCmd = CntCtrlSendBrdContentCmd;
        hooks.ResetAudSwitchTimeCnt = ResetAudSwitchTimeCnt;
        media_set_hooks(hooks);
        // The board runs the receiver and the player at high priority; the
        // receiver task (and the player it starts) inherit this thread's
        // real-time policy, so a busy machine does not starve playback.
        set_realtime(true);
        static const int started = BrdReceiverModuleInit();
        ASSERT_EQ(started, 0);
        drain_messages();
        frames();
    }
    void TearDown() override
    {
        set_realtime(false);
        CloseTarvoAudio();
        media_sdk_sim::reset();
        BrdRoomTest::TearDown();
    }

    static void set_realtime(bool on)
    {
        struct sched_param p;
        p.sched_priority = on ? 10 : 0;
        pthread_setschedparam(pthread_self(), on ? SCHED_FIFO : SCHED_OTHER, &p);
    }
};

TEST_F(BrdPlayE2eTest, ToneSentToTheSessionGroupPlaysAndStopClosesOnce)
{
    const std::string lesson = "\xD3\xEF\xCE\xC4\xBF\xCE";  // 语文课 in GB2312
    ASSERT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, start_req(0x0102, "239.1.2.3", 5000, 2, 1, lesson)),
              eMGMR_DISPATCH_PUBLISHED);
    // The plug-in has joined the group once it processed its Init command.
    ASSERT_TRUE(wait_for([] { return media_sdk_sim::trace_count("rmlibplay_process_command 10055") >= 1; }));

    BrdSender sender;
    ASSERT_TRUE(sender.open("239.1.2.3", 5000));
    BrdAudioFormat f;
    f.rate = 48000;
    f.frameCode = 9;
    const std::vector<uint8_t> pcm = brd_tone(48000, 1000, 5.0);
    const size_t sent = sender.send_paced(brd_cut_pcm(f, pcm), (1000000000ull << f.frameCode) / f.rate);
    EXPECT_EQ(sent, 469u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // The server ends the session: one close of the player, one stop report.
    EXPECT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_STOP, stop_req(0x0102)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(first_stop_reports(), 1);
    EXPECT_EQ(stop_reports(300), 0);
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPSendCommand 65"), 1);

    // The first datagram changed the rate from the 44.1 kHz template and was
    // not played; the one segment is the tone.
    ASSERT_TRUE(wait_for([] {
        std::vector<media_sdk_sim::AudioSegment> s = media_sdk_sim::audio_segments();
        return s.size() == 1 && s[0].complete;
    }));
    const media_sdk_sim::AudioSegment s = media_sdk_sim::audio_segments()[0];
    EXPECT_EQ(s.rate, 48000u);
    EXPECT_GE(s.frames, 48000u * 48 / 10);
    EXPECT_LT(media_sdk_sim::audio_underrun_frames(s, 4800) * 100, s.frames);
    const std::vector<int16_t> left = left_channel(s.path);
    ASSERT_EQ(left.size(), s.frames);
    EXPECT_NEAR(dominant_hz(left, 48000, 48000), 1000.0, 5.0);
    EXPECT_NEAR(dominant_hz(left, 48000 * 3, 48000), 1000.0, 5.0);
}

}  // namespace
