// A digital broadcast from the manager's start message through the real
// receiver task to the player and back: the panel shows the session, a
// changed session id closes the player once and brings one stop report.
#include <chrono>
#include <thread>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/panel_tx_brd.h"
#include "app/multi_media_app/media_hooks.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/app/cnt_ctrl_app/core/brd/brd_room_fixture.h"
#include "tests/support/test_plugin.h"

namespace {

class BrdE2eTest : public BrdRoomTest {
   protected:
    void SetUp() override
    {
        BrdRoomTest::SetUp();
        open_manager_queue();
        media_sdk_sim::reset();
        TestPlugin::reset();
        media_sdk_sim::set_plugin(RMFP_application_type_TARVO_VIDEO, TestPlugin::main);
        media_sdk_sim::set_plugin(RMFP_application_type_TARVO_AUDIO, TestPlugin::main);
        quiet([] {
            InitSigmaFirstInfo();
            InitTarvoMediaPlayCrtlInfo();
        });
        MediaHooks hooks = {};
        hooks.CntCtrlSendBrdSessionCmd = CntCtrlSendBrdSessionCmd;
        hooks.CntCtrlSendBrdContentCmd = CntCtrlSendBrdContentCmd;
        hooks.ResetAudSwitchTimeCnt = ResetAudSwitchTimeCnt;
        media_set_hooks(hooks);
        static const int started = BrdReceiverModuleInit();
        ASSERT_EQ(started, 0);
        drain_messages();
        frames();
    }
    void TearDown() override
    {
        CloseTarvoAudio();
        CloseTarvoVideo();
        media_sdk_sim::reset();
        BrdRoomTest::TearDown();
    }

    static size_t index_of(const std::vector<std::string>& v, const std::string& s)
    {
        return static_cast<size_t>(std::find(v.begin(), v.end(), s) - v.begin());
    }
};

TEST_F(BrdE2eTest, StartShowsTheSessionAndAChangedIdClosesOnce)
{
    const std::string lesson = "\xD3\xEF\xCE\xC4\xBF\xCE";  // 语文课 in GB2312
    ASSERT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, start_req(0x0102, "239.1.2.3", 5000, 2, 1, lesson)),
              eMGMR_DISPATCH_PUBLISHED);
    ASSERT_TRUE(wait_for([] { return TestPlugin::started() == 1; }));
    const multi_media_contex_type* run = gTarvoMediaPlayCtrlInfo.pRunMainAudioContext;
    EXPECT_STREQ(run->pOptions.demux.multicast_address[0], "239.1.2.3");
    EXPECT_EQ(run->pOptions.demux.multicast_port[0], 5000);

    const std::vector<std::string> sent = frames();
    const size_t sessionCmd = index_of(sent, "0A 23 01 02 06 D3 EF CE C4 BF CE");
    const size_t content = index_of(sent, "02 26 00");
    ASSERT_LT(sessionCmd, sent.size()) << testing::PrintToString(sent);
    ASSERT_LT(content, sent.size()) << testing::PrintToString(sent);
    EXPECT_LT(sessionCmd, content);

    // The server stops the session: the receiver closes the player once and
    // reports once.
    EXPECT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_STOP, stop_req(0x0102)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(first_stop_reports(), 1);
    EXPECT_EQ(stop_reports(300), 0);
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPSendCommand 65"), 1);
    EXPECT_EQ(TestPlugin::quits(), 1);
    EXPECT_EQ(TestPlugin::started(), 1);
    EXPECT_EQ(TarvoPlayerIsQuit(), eOS_TRUE);

    EXPECT_EQ(send(eSVC_MSG_TYPE_BRD_DECODE_STOP, {}, eMSG_SRC_TYPE_BRD), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(session().Decoder_Run, eOS_FALSE);
    EXPECT_NE(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_BRDCST);
}

TEST_F(BrdE2eTest, NewSessionReplacesTheRunningOne)
{
    ASSERT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, start_req(7, "239.1.2.3", 5000)), eMGMR_DISPATCH_PUBLISHED);
    ASSERT_TRUE(wait_for([] { return TestPlugin::started() == 1; }));
    // A second session while the first plays: the receiver ends the first,
    // its stop report starts the second.
    EXPECT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, start_req(8, "239.1.2.4", 5002)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(first_stop_reports(), 1);
    EXPECT_EQ(send(eSVC_MSG_TYPE_BRD_DECODE_STOP, {}, eMSG_SRC_TYPE_BRD), eMGMR_DISPATCH_PUBLISHED);
    ASSERT_TRUE(wait_for([] { return TestPlugin::started() == 2; }));
    EXPECT_STREQ(gTarvoMediaPlayCtrlInfo.pRunMainAudioContext->pOptions.demux.multicast_address[0], "239.1.2.4");
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPSendCommand 65"), 1);

    EXPECT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_STOP, stop_req(8)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(first_stop_reports(), 1);
}

}  // namespace
