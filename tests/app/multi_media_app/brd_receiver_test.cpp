// The broadcast receiver: one session per start message, the player kept
// open while the session is current, one stop report per message.
#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/multi_media_app/brd_receiver.h"
#include "tests/app/multi_media_app/brd_fixture.h"
#include "tests/app/multi_media_app/player_fixture.h"

namespace {

class BrdReceiverTest : public PlayerTest {
   protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        MgmrQueue::open();
        BrdCalls::install();
        set_session(0, 0);
    }
    void TearDown() override
    {
        set_session(0, 0);
        PlayerTest::TearDown();
        MgmrQueue::take();
    }

    static void set_session(uint16_t id, uint8_t type)
    {
        auto ses = sys_state_get_dgt_brd();
        ses->sessionId = id;
        ses->SessionType = type;
    }

    static tBrdReceiverMsg* start_msg(uint16_t id, const char* name = "abc")
    {
        auto* m = static_cast<tBrdReceiverMsg*>(calloc(1, sizeof(tBrdReceiverMsg)));
        m->msgType = eSVC_MSG_TYPE_START_DECOER;
        m->addr = inet_addr("239.1.2.3");
        m->port = 5000;
        m->SesID = id;
        strncpy(m->taskName, name, sizeof m->taskName);
        return m;
    }

    // Runs one message on a thread of its own; join() waits for its end.
    struct Run {
        std::thread t;
        std::string out;
        void join() { t.join(); }
    };

    static int count(const std::vector<std::string>& v, const std::string& s)
    {
        return static_cast<int>(std::count(v.begin(), v.end(), s));
    }
};

TEST_F(BrdReceiverTest, RefusedMessageAndFailedReceiveEachGiveOneStopReport)
{
    tBrdReceiverMsg* m = start_msg(3);
    m->msgType = eSVC_MSG_TYPE_DGT_BRD_STOP;
    testing::internal::CaptureStdout();
    BrdReceiverProcMsg(m);
    BrdReceiverProcMsg(nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "error at rcvMsgP->msgType != eSVC_MSG_TYPE_START_DECOER\n"
              "error at msgRet != VOS_NO_ERR\n");
    EXPECT_EQ(MgmrQueue::take(), std::vector<std::string>({"41:", "41:"}));
    EXPECT_TRUE(BrdCalls::take().empty());
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPOpenHandle"), 0);
}

TEST_F(BrdReceiverTest, SessionNoLongerCurrentOpensAndClosesOnce)
{
    start(2);
    set_session(5, 2);
    const std::string name(128, 'n');
    tBrdReceiverMsg* m = start_msg(6);
    memcpy(m->taskName, name.data(), 128);
    testing::internal::CaptureStdout();
    BrdReceiverProcMsg(m);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPMain 97"), 1);
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPSendCommand 65"), 1);
    EXPECT_EQ(TarvoPlayerIsQuit(), eOS_TRUE);
    EXPECT_EQ(MgmrQueue::take(), std::vector<std::string>({"41:"}));
    // The name is kept as its first 127 bytes and shown on the panel.
    stream_descr_info_t info;
    CopyBrdSessionInfo(&info);
    EXPECT_EQ(std::string(info.sessName), name.substr(0, 127));
    std::string hex;
    for (int i = 0; i < 127; ++i) hex += "6E";
    EXPECT_EQ(BrdCalls::take(), std::vector<std::string>({"session 6 " + hex, "content -"}));
    // The forward socket is gone with the cycle.
    EXPECT_EQ(fwd_socket.load(), -1);
}

TEST_F(BrdReceiverTest, PlayerEndingByItselfIsReopenedThenBackedOff)
{
    start(2);
    TestPlugin::end_now() = true;
    set_session(8, 9);  // video
    Run run;
    run.t = std::thread([] {
        testing::internal::CaptureStdout();
        BrdReceiverProcMsg(start_msg(8));
        testing::internal::GetCapturedStdout();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // Video cycles so far; from now on audio ones.
    set_session(8, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(1700));
    const int videoOpens = media_sdk_sim::trace_count("RMFPMain 96");
    set_session(9, 2);
    run.join();

    const int audioOpens = media_sdk_sim::trace_count("RMFPMain 97");
    // Three quick reopens, then about one per second (not one per poll).
    EXPECT_GE(videoOpens, 1);
    EXPECT_GE(audioOpens, 1);
    EXPECT_GE(videoOpens + audioOpens, 3);
    EXPECT_LE(videoOpens + audioOpens, 7);
    const std::vector<std::string> msgs = MgmrQueue::take();
    // Each video cycle reports gain 0; one stop report at the end.
    EXPECT_EQ(count(msgs, "37:00"), videoOpens);
    EXPECT_EQ(count(msgs, "41:"), 1);
    EXPECT_EQ(msgs.back(), "41:");
    // The audio cycle starts from a fresh decoder.
    EXPECT_EQ(decoder.gain, static_cast<int8_t>(BRD_GAIN_UNSET));
}

}  // namespace
