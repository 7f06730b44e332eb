// Relay across a veth pair: the receiver plays a session in the controller's
// namespace, the player's plug-in hands datagrams to the pre-processing, and
// the peer on the session's group sees a flagged datagram once.
#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/multi_media_app/brd_receiver.h"
#include "tests/app/multi_media_app/brd_fixture.h"
#include "tests/app/multi_media_app/player_fixture.h"
#include "tests/support/net_pair.h"

namespace {

std::atomic<int> g_sent{0};
Bytes g_flagged;

// An audio plug-in that passes two datagrams to the pre-processing (relay
// flag 1, then 2) and then plays until it is told to quit.
RMstatus relay_plugin(struct RMLibPlayHandle* h)
{
    BrdHeader hdr;
    hdr.reserved = 1;
    Bytes one = brd_datagram(hdr, Bytes(1024, 0x11));
    hdr.reserved = 2;
    Bytes two = brd_datagram(hdr, Bytes(1024, 0x22));
    static uint8_t pcm[BRD_PCM_BUF_LEN];
    int rate = 0;
    int fs = 0;
    TarvoAudioPreProcCallBack(one.data(), static_cast<int>(one.size()), &rate, pcm, -1, &fs);
    g_flagged = one;
    TarvoAudioPreProcCallBack(two.data(), static_cast<int>(two.size()), &rate, pcm, -1, &fs);
    g_sent = 2;
    return TestPlugin::main(h);
}

class BrdRelayTest : public PlayerTest {
   protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        MgmrQueue::open();
        BrdCalls::install();
        g_sent = 0;
        media_sdk_sim::set_plugin(RMFP_application_type_TARVO_AUDIO, relay_plugin);
    }
    static void set_session(uint16_t id, uint8_t type)
    {
        auto ses = sys_state_get_dgt_brd();
        ses->sessionId = id;
        ses->SessionType = type;
    }
};

TEST_F(BrdRelayTest, FlaggedDatagramArrivesOnceAtThePeerAndFlagTwoStays)
{
    NetPair net;
    ASSERT_TRUE(net.ok());
    const int rx = net.peer_socket("", 5000, "239.1.2.3");
    ASSERT_GE(rx, 0);
    start(2);
    set_session(11, 2);

    std::thread receiver([&net] {
        ASSERT_TRUE(net.enter_ctl());
        auto* m = static_cast<tBrdReceiverMsg*>(calloc(1, sizeof(tBrdReceiverMsg)));
        m->msgType = eSVC_MSG_TYPE_START_DECOER;
        m->addr = inet_addr("239.1.2.3");
        m->port = 5000;
        m->SesID = 11;
        testing::internal::CaptureStdout();
        BrdReceiverProcMsg(m);
        testing::internal::GetCapturedStdout();
        net.leave();
    });
    for (int i = 0; i < 1000 && g_sent != 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(g_sent.load(), 2);

    std::string from;
    const Bytes got = NetPair::recv_from(rx, 2000, &from);
    EXPECT_EQ(from, "10.0.0.5");
    ASSERT_EQ(got.size(), 16u + 1024u);
    EXPECT_EQ(got, g_flagged);
    EXPECT_EQ(got[12], 0);
    EXPECT_EQ(got[16], 0x11);
    EXPECT_TRUE(NetPair::recv_from(rx, 300).empty());

    set_session(0, 0);
    receiver.join();
    close(rx);
    EXPECT_EQ(MgmrQueue::take().back(), "41:");
}

}  // namespace
