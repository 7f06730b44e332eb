// The video plug-in's main loop fed by the broadcast sender over loopback
// multicast (in a network namespace of its own): the decoder sinks equal
// ffmpeg's elementary streams, a bit-rate code change restarts once, and a
// description-only stream still lets Quit end the run; a whole session
// opened through the player control, from set-up to close, and one that a
// Quit typed on the console ends.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "app/multi_media_app/player_internal.h"
#include "tests/app/multi_media_app/player_fixture.h"
#include "tests/app/multi_media_app/stdin_feed.h"
#include "tests/app/multi_media_app/tarvovideo_loop_fixture.h"
#include "tests/support/net_ns.h"
#include "tests/support/realtime.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/ts_stream.h"
#include "tests/support/wait_until.h"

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
    // quiet second to flush; runs the loop meanwhile. loopPolicy_ is the
    // loop thread's scheduling policy once the stream is sent.
    ts_sender::Stats play(const ts_sender::Options& o, const std::vector<uint8_t>& ts)
    {
        ts_sender::Stats stats;
        pthread_t loop = pthread_self();
        std::thread sender([&] {
            ts_sender::Sender s(o);
            if (s.open()) stats = s.send(ts);
            sched_param param = {};
            pthread_getschedparam(loop, &loopPolicy_, &param);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            quit_later();
        });
        EXPECT_EQ(tarvovideo_run_loop(&h_), RM_OK);
        sender.join();
        return stats;
    }
    TempBoardRoot root_;
    int loopPolicy_ = -1;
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
    // As root: a 2 MiB receive buffer (the kernel reports twice that), the
    // loop ran real-time where the system permits, and its thread got its
    // own scheduling back.
    int held = 0;
    socklen_t length = sizeof held;
    ASSERT_EQ(getsockopt(tc_->multicast_socket, SOL_SOCKET, SO_RCVBUF, &held, &length), 0);
    EXPECT_EQ(held, 4 << 20);
    EXPECT_EQ(loopPolicy_, realtime_permitted() ? SCHED_FIFO : SCHED_OTHER);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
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

// A whole video session as the broadcast receiver opens it: the player
// control's framework runs the plug-in's own main, set-up to close_resources.
class TarvoSessionE2e : public PlayerTest {
   protected:
    void SetUp() override
    {
        if (!enter_own_net_ns_with_multicast()) GTEST_SKIP() << "needs a network namespace of its own";
        PlayerTest::SetUp();
        media_sdk_sim::set_plugin(RMFP_application_type_TARVO_VIDEO, nullptr);  // the program's plug-in
    }
    // The video player opened on the test group, its socket joined.
    static void open_video()
    {
        ASSERT_EQ(OpenTarvoVideo("239.10.0.1", 5004), eAV_OP_RET_SUCCESS);
        ASSERT_TRUE(wait_until([] { return multicast_group_joined("239.10.0.1"); }));
    }
    // The sender's settings: 5 Mbit/s in datagrams of 1484 bytes.
    static ts_sender::Options at_5_mbits()
    {
        ts_sender::Options o;
        o.payload = 1484;
        o.bitRate = 5000000;
        return o;
    }
    // Open descriptors and what they name (the listing's own left out).
    static std::set<std::string> open_fds()
    {
        std::set<std::string> fds;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            std::string target = std::filesystem::read_symlink(e.path(), ec).string();
            if (target.compare(0, 6, "/proc/") != 0) fds.insert(e.path().filename().string() + " " + target);
        }
        return fds;
    }
};

TEST_F(TarvoSessionE2e, VideoSessionAt5MbitsFromOpenToClose)
{
    ASSERT_TRUE(ts_test::make_stream(root.path(), 4));
    std::string ts = ts_test::read_file(root.path() + "/test.ts");
    std::string ref = ts_test::read_file(root.path() + "/v.ref");
    start(1);
    std::set<std::string> fds = open_fds();
    testing::internal::CaptureStdout();
    ASSERT_NO_FATAL_FAILURE(open_video());
    {
        ts_sender::Sender s(at_5_mbits());
        ASSERT_TRUE(s.open());
        EXPECT_EQ(s.send(bytes_of(ts)).payloadBytes, ts.size());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a quiet second flushes the last buffer
    multi_media_contex_type* ctx = gTarvoMediaPlayCtrlInfo.pRunMainVideoContext != nullptr
                                       ? gTarvoMediaPlayCtrlInfo.pRunMainVideoContext
                                       : gTarvoMediaPlayCtrlInfo.pMainVideoContext;
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->availableCommandsMask, 0x95C0003u);

    size_t m = media_sdk_sim::trace().size();
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_SUCCESS);
    auto took = std::chrono::steady_clock::now() - begin;
    testing::internal::GetCapturedStdout();
    EXPECT_LT(took, std::chrono::seconds(1));
    const std::vector<std::string> names = {"RMFPSendCommand",   "DCCVCXOStcCompStop", "rmlibplay_stop_all",
                                            "DCCStopDemuxTask",  "DCCClose",           "rmlibplay_demux_common_close",
                                            "rmlibplay_release", "RMFPCloseHandle"};
    std::vector<std::string> closing;
    std::vector<std::string> all = media_sdk_sim::trace();
    for (size_t i = m; i < all.size(); ++i) {
        for (const auto& n : names) {
            if (all[i].compare(0, n.size(), n) == 0) {
                closing.push_back(all[i]);
                break;
            }
        }
    }
    // Quit, the loop's clean-up, then close_resources: Stop, the tables, the
    // decoders, STC, demultiplexer task and DMA pool.
    EXPECT_EQ(closing, (std::vector<std::string>{"RMFPSendCommand 65",
                                                 "DCCVCXOStcCompStop",
                                                 "rmlibplay_stop_all",
                                                 "DCCStopDemuxTask",
                                                 "DCCClosePidEntry 0",
                                                 "DCCClosePidEntry 4096",
                                                 "DCCClosePidEntry 256",
                                                 "DCCClosePidEntry 257",
                                                 "DCCCloseDemuxOutput",
                                                 "DCCCloseDemuxOutput",
                                                 "DCCCloseDemuxOutput",
                                                 "DCCCloseDemuxOutput",
                                                 "DCCCloseSectionEntry",
                                                 "DCCCloseSectionEntry",
                                                 "rmlibplay_demux_common_close_audio_decoder",
                                                 "rmlibplay_demux_common_close_close_caption",
                                                 "rmlibplay_demux_common_close_teletext_decoder",
                                                 "rmlibplay_demux_common_close_video_decoder",
                                                 "rmlibplay_demux_common_close_stc",
                                                 "rmlibplay_release_stc",
                                                 "rmlibplay_demux_common_close_demux_task",
                                                 "rmlibplay_release_demux_task",
                                                 "DCCCloseDemuxTask",
                                                 "rmlibplay_release_dmapool",
                                                 "RMFPCloseHandle"}));

    std::string sink;
    for (const auto& e : std::filesystem::directory_iterator(root.at("/run"))) {
        std::string name = e.path().filename().string();
        if (name.find("_pid256.es") != std::string::npos) sink = ts_test::read_file(e.path().string());
    }
    // Written since the decoders opened: the reference from there to its end.
    // The tables are taken on the data-ready event after each DMA buffer, so
    // the PAT's buffer and the first PMT's go before the decoders open: two of
    // the seven buffers this short stream fills.
    EXPECT_GE(sink.size() * 10, ref.size() * 6);
    size_t at = ref.find(sink);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(at + sink.size(), ref.size());
    for (const std::string& fd : open_fds()) EXPECT_EQ(fds.count(fd), 1u) << "left open: " << fd;
}

// The console is asked for a command at the buffering notice that follows the
// first PMT: a Quit typed there aborts the playback.
TEST_F(TarvoSessionE2e, QuitTypedOnTheConsoleEndsTheVideoPlay)
{
    ASSERT_TRUE(ts_test::make_stream(root.path(), 2));
    std::string ts = ts_test::read_file(root.path() + "/test.ts");
    start(1);
    StdinFeed in;
    in.now("q");
    testing::internal::CaptureStdout();
    ASSERT_NO_FATAL_FAILURE(open_video());
    ts_sender::Sender s(at_5_mbits());
    ASSERT_TRUE(s.open());
    std::thread sender([&] { s.send(bytes_of(ts)); });
    bool ended = wait_until([] { return TarvoPlayerIsQuit() == eOS_TRUE; });
    s.stop();
    sender.join();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ended);
    EXPECT_NE(out.find("\nSignaling 'abort'...\n"), std::string::npos);
    EXPECT_EQ(out.find("Playback has started"), std::string::npos);
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPSendCommand 65"), 0);  // not the player control's Quit
    EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_SUCCESS);
}
