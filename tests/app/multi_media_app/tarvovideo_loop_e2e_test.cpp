// The video plug-in's main loop fed by the broadcast sender over loopback
// multicast (in a network namespace of its own): the decoder sinks equal
// ffmpeg's elementary streams, a bit-rate code change restarts once, and a
// description-only stream still lets Quit end the run.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/app/multi_media_app/tarvovideo_loop_fixture.h"
#include "tests/support/net_ns.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/ts_stream.h"

namespace {

class TarvoLoopE2e : public TarvoLoopFixture {
   protected:
    void SetUp() override
    {
        if (!enter_own_net_ns_with_multicast()) {
            GTEST_SKIP() << "needs a network namespace of its own";
        }
        TarvoLoopFixture::SetUp();
        ASSERT_EQ(open_multicast(&h_), RM_OK);
    }
    // Sends the stream from another thread, then Quit once the loop had a
    // quiet second to flush; runs the loop meanwhile.
    ts_sender::Stats play(const ts_sender::Options& o, const std::vector<uint8_t>& ts)
    {
        ts_sender::Stats stats;
        std::thread sender([&] {
            ts_sender::Sender s(o);
            if (s.open()) stats = s.send(ts);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            quit_later();
        });
        EXPECT_EQ(tarvovideo_run_loop(&h_), RM_OK);
        sender.join();
        return stats;
    }
    TempBoardRoot root_;
};

std::vector<uint8_t> bytes_of(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST_F(TarvoLoopE2e, SinksEqualTheReferenceStreamsAt5Mbits)
{
    ASSERT_TRUE(ts_test::make_stream(root_.path(), 4));
    std::vector<uint8_t> ts = bytes_of(ts_test::read_file(root_.path() + "/test.ts"));
    stream_pids();
    ts_sender::Options o;
    o.payload = 1484;
    o.bitRate = 5000000;
    ts_sender::Stats sent = play(o, ts);
    EXPECT_EQ(sent.payloadBytes, ts.size());
    EXPECT_EQ(sent_to_demux(), ts.size());  // no datagram lost on the way
    EXPECT_TRUE(ts_test::read_file(root_.at("/run/demux0_pid256.es")) == ts_test::read_file(root_.path() + "/v.ref"));
    EXPECT_TRUE(ts_test::read_file(root_.at("/run/demux0_pid257.es")) == ts_test::read_file(root_.path() + "/a.ref"));

    auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    EXPECT_EQ(tarvovideo_cleanup(&h_, RM_OK), RM_OK);
    testing::internal::GetCapturedStdout();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    dc_ = nullptr;
}

TEST_F(TarvoLoopE2e, BitRateCodeChangeAfterDataRestartsOnce)
{
    ASSERT_TRUE(ts_test::make_stream(root_.path(), 2));
    std::vector<uint8_t> ts = bytes_of(ts_test::read_file(root_.path() + "/test.ts"));
    ts_sender::Options o;
    o.payload = 1316;
    o.bitRate = 5000000;
    o.bitRateCode = 0x21;  // announced in the first datagram already: no restart
    size_t datagrams = (ts.size() + 1315) / 1316;
    o.codeChanges = {{datagrams / 2, 0x22}};
    testing::internal::CaptureStdout();
    ts_sender::Stats sent = play(o, ts);
    EXPECT_EQ(TarvoLoopFixture::count_lines(testing::internal::GetCapturedStdout(), "Video bitrate is changed!"), 1);
    EXPECT_EQ(sent.payloadBytes, ts.size());
    // The filling buffer and the announcing datagram are dropped, nothing else.
    EXPECT_LT(sent_to_demux(), ts.size());
    EXPECT_GE(sent_to_demux(), ts.size() - 25 * 1316);
}

TEST_F(TarvoLoopE2e, QuitEndsTheRunWhileOnlyDescriptionsArrive)
{
    ts_sender::Options o;
    o.descriptionHz = 20;
    ts_sender::Sender s(o);
    ASSERT_TRUE(s.open());
    std::thread sender([&] { s.send_descriptions_only(); });
    EXPECT_LT(run_until_quit_after(300), std::chrono::seconds(2));
    s.stop();
    sender.join();
    EXPECT_EQ(sent_to_demux(), 0u);
}

}  // namespace
