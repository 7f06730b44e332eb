// The video plug-in's main loop on a socket pair: DMA buffer filling and
// sending, the datagram checks, the restart, pool and data-gap rules, idle
// flush, command polling and descriptor 0.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/app/multi_media_app/tarvovideo_loop_fixture.h"

namespace {

using TarvoLoop = TarvoLoopFixture;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Twenty-two payloads of 1484 bytes make 32648, which leaves 120 of the 32768 bytes: too few for
// another full payload. The result 1 reports the closed buffer, whose length moves to size_to_send
// while the fill counters start again.
TEST_F(TarvoLoop, BufferClosesAfterTheTwentySecondFullDatagram)
{
    for (int i = 1; i <= 21; ++i) ASSERT_EQ(take(data()), 0) << i;
    EXPECT_EQ(tc_->multicast_bytes_left, 32768 - 21 * 1484);  // 1604 left: still open
    EXPECT_EQ(dc_->size_to_send, 0u);
    EXPECT_EQ(take(data()), 1);
    EXPECT_EQ(dc_->size_to_send, 32648u);
    EXPECT_EQ(tc_->multicast_read_count, 0u);
    EXPECT_EQ(tc_->multicast_bytes_left, 32768);
    EXPECT_EQ(h_.statistics.data_read, 32648u);
}

// Walks the size and header checks around their limits. A result of 1 does not by itself mean a
// full buffer: the 10-byte datagram gives 1 and copies nothing, while a bare 16-byte header gives
// 0.
TEST_F(TarvoLoop, DatagramChecks)
{
    std::vector<uint8_t> descr = ts_sender::description_datagram(7, 1, "lesson");
    std::vector<uint8_t> foreign = data();
    foreign[8] = 0;  // not the data sequence
    struct Case {
        const char* name;
        std::vector<uint8_t> datagram;
        int result;
        RMuint64 copied;
    } cases[] = {
        {"data", data(0x47, -1, 1000), 0, 1000},
        {"largest", data(0x47, -1, 1484), 0, 1484},
        {"oversized", data(0x47, -1, 1485), 0, 0},
        {"far oversized", data(0x47, -1, 1990), 0, 0},
        {"description", descr, 0, 0},
        {"foreign", foreign, 0, 0},
        {"shorter than a header", std::vector<uint8_t>(10, 0xAE), 1, 0},
        {"header only", data(0x47, -1, 0), 0, 0},
    };
    for (auto& c : cases) {
        // Each case starts from an empty count, so copied is that datagram's payload alone and no
        // case can close the buffer.
        tc_->multicast_read_count = 0;
        tc_->multicast_bytes_left = 32768;
        CaptureStdout();
        EXPECT_EQ(take(c.datagram), c.result) << c.name;
        std::string out = GetCapturedStdout();
        EXPECT_EQ(tc_->multicast_read_count, c.copied) << c.name;
        // Only the two oversized cases get here, with 1501 and 2006 bytes; the foreign datagram
        // has exactly 1500.
        if (c.datagram.size() > 1500) {
            EXPECT_NE(out.find("Error:  video datagram of"), std::string::npos) << c.name;
        }
    }
    EXPECT_EQ(sent_to_demux(), 0u);
}

// Follows the code through 3, 3, 4, 5, 5. A changed code restarts the filling only outside the
// first-play state, so of the three new codes just the 4 prints the bitrate line.
TEST_F(TarvoLoop, RestartOnlyAfterDataHasFlowed)
{
    CaptureStdout();
    // First play: a new code in the first data datagram is no restart, and
    // its payload stays.
    EXPECT_EQ(take(data(0x47, 3)), 0);
    EXPECT_EQ(tc_->multicast_read_count, 1484u);
    // A repeated code is plain data and ends the first-play state. Without this datagram the 4
    // below would be taken as data, as the 5 is after the restart.
    EXPECT_EQ(take(data(0x47, 3)), 0);
    // After data: one restart, the filling buffer is dropped.
    EXPECT_EQ(take(data(0x47, 4)), 1);
    EXPECT_EQ(dc_->buf, nullptr);
    EXPECT_EQ(tc_->multicast_read_count, 0u);
    EXPECT_TRUE(isFirstPlay);
    // The next announcement in the first-play state is data again, and does
    // not end the first-play state.
    EXPECT_EQ(take(data(0x47, 5)), 0);
    EXPECT_EQ(tc_->multicast_read_count, 1484u);
    EXPECT_TRUE(isFirstPlay);
    EXPECT_EQ(take(data(0x47, 5)), 0);
    EXPECT_FALSE(isFirstPlay);
    EXPECT_EQ(count_lines(GetCapturedStdout(), "Video bitrate is changed!"), 1);
}

// Each pending answer past the hundredth triggers a recovery, not just the first: 103 pendings
// give 103 - 100 = 3.
TEST_F(TarvoLoop, StalledPoolRecoversFromTheHundredAndFirstPending)
{
    struct Case {
        int pendings;
        int recoveries;
    } cases[] = {{100, 0}, {101, 1}, {103, 3}};
    for (auto& c : cases) {
        gRmPendNum = 0;
        // Makes the next c.pendings buffer requests fail; the request after them succeeds again.
        media_sdk_sim::fail("RUAGetBuffer", RM_PENDING, c.pendings);
        CaptureStdout();
        for (int i = 0; i < c.pendings; ++i) ASSERT_EQ(take(data()), 0);
        std::string out = GetCapturedStdout();
        EXPECT_EQ(count_lines(out, "Recover RUAGetBuffer:RM_PENDING"), c.recoveries) << c.pendings;
        EXPECT_EQ(gRmPendNum, static_cast<RMuint32>(c.pendings));
        EXPECT_EQ(tc_->multicast_read_count, 0u);  // every datagram dropped
        EXPECT_NE(h_.waitForFIFOReadyMask & 0x100, 0u);
        ASSERT_EQ(take(data()), 0);  // a buffer again: the count starts over
        EXPECT_EQ(gRmPendNum, 0u);
        // The buffer goes back to the pool and the pointer is cleared, so the next case has to ask
        // for a buffer. With one still held, its injected failures would not be met.
        RUAReleaseBuffer(pool_, dc_->buf);
        dc_->buf = nullptr;
        tc_->multicast_read_count = 0;
        tc_->multicast_bytes_left = 32768;
    }
}

// The gap must exceed 15 seconds: 15 gives no recovery and 16 gives one. A gap of 300 seconds also
// gives one, so recoveries are counted per gap and not per 15 seconds.
TEST_F(TarvoLoop, DataGapRuleOnTheMonotonicClock)
{
    use_socket_pair();
    struct Case {
        unsigned gapSeconds;
        int recoveries;
    } cases[] = {{15, 0}, {16, 1}, {300, 1}};
    for (auto& c : cases) {
        ManualClock clock;
        clock.set_mono_ms(1000000);
        sys_clock_set(&clock);
        // Restarted after the manual clock is in place, so that the loop does not compare its
        // times with those of the real clock.
        tarvovideo_loop_start();
        CaptureStdout();
        // Twenty-two full datagrams close exactly one buffer, so this pass sends data and the gap
        // is measured from it.
        for (int i = 0; i < 22; ++i) put(data());
        ASSERT_TRUE(tarvovideo_loop_pass(&h_));
        clock.advance_ms(c.gapSeconds * 1000);
        for (int i = 0; i < 22; ++i) put(data());
        ASSERT_TRUE(tarvovideo_loop_pass(&h_));
        ASSERT_TRUE(tarvovideo_supervision_pass(&h_));  // no new data: no second recovery
        EXPECT_EQ(count_lines(GetCapturedStdout(), "recover audio"), c.recoveries) << c.gapSeconds;
        // The clock is a local of this iteration and must be uninstalled before it goes out of
        // scope.
        sys_clock_set(nullptr);
    }
    // Three cases of two buffers each, 195888 bytes: the audio recovery costs no stream data.
    EXPECT_EQ(sent_to_demux(), 6u * 32648u);
}

// A full FIFO must neither lose the closed buffer nor send it twice. It stays in dc_ with its size
// across two passes, and the total of 32648 at the end shows one delivery.
TEST_F(TarvoLoop, HeldBackBufferIsSentOnceTheFifoTakesIt)
{
    use_socket_pair();
    for (int i = 0; i < 22; ++i) put(data());
    media_sdk_sim::set_fifo_full(demuxModule_, true);
    ASSERT_TRUE(tarvovideo_loop_pass(&h_));
    EXPECT_EQ(dc_->size_to_send, 32648u);
    EXPECT_NE(h_.waitForFIFOReadyMask & 0x100, 0u);
    EXPECT_EQ(sent_to_demux(), 0u);
    // The held-back buffer makes the next pass wait for the FIFO, not spin.
    ASSERT_TRUE(tarvovideo_loop_pass(&h_));
    EXPECT_EQ(dc_->current_timeout, 5000u);
    EXPECT_EQ(sent_to_demux(), 0u);
    media_sdk_sim::set_fifo_full(demuxModule_, false);
    ASSERT_TRUE(tarvovideo_loop_pass(&h_));  // the waiting buffer skips the receive phase
    EXPECT_EQ(dc_->size_to_send, 0u);
    EXPECT_EQ(dc_->buf, nullptr);
    EXPECT_EQ(sent_to_demux(), 32648u);
    EXPECT_EQ(tc_->file_byte_counter, 32648u);
}

TEST_F(TarvoLoop, OneQuietSecondFlushesAPartBuffer)
{
    use_socket_pair();
    // 1316 bytes are seven transport packets of 188, far from filling the buffer, so only the idle
    // flush can send them.
    put(data(0x47, -1, 1316));
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(tarvovideo_loop_pass(&h_));
    // The real clock runs here; 900 instead of 1000 leaves room for timer inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(sent_to_demux(), 1316u);
}

// Descriptions every 50 ms keep the socket from falling quiet for a second, so the loop has to
// poll commands between datagrams as well. Quit comes after 300 ms, and the two-second limit
// catches a loop that polls only when idle.
TEST_F(TarvoLoop, QuitEndsTheRunWhileOnlyDescriptionsArrive)
{
    use_socket_pair();
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop) {
            put(ts_sender::description_datagram(3, 1, "lesson"));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // 20 Hz
        }
    });
    EXPECT_LT(run_until_quit_after(300), std::chrono::seconds(2));
    stop = true;
    // Joined before the test returns, because the thread uses stop by reference and writes to
    // peer_, which TearDown closes.
    sender.join();
    EXPECT_EQ(sent_to_demux(), 0u);  // a description is never stream data
}

TEST_F(TarvoLoop, DescriptorZeroIsASocket)
{
    use_socket_pair();
    // Standard input is kept aside while the socket takes its number, and is put back at the end
    // for the tests that follow.
    int saved = dup(0);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(dup2(tc_->multicast_socket, 0), 0);
    close(tc_->multicast_socket);
    tc_->multicast_socket = 0;
    for (int i = 0; i < 22; ++i) put(data());
    EXPECT_TRUE(tarvovideo_loop_pass(&h_));
    EXPECT_EQ(sent_to_demux(), 32648u);
    CaptureStdout();
    close_multicast(&h_);  // not a multicast member: noticed, closed all the same
    GetCapturedStdout();
    // The invalid mark also keeps TearDown from closing descriptor 0 once standard input is back
    // on it.
    EXPECT_EQ(tc_->multicast_socket, RM_INVALID_SOCKET);
    EXPECT_EQ(dup2(saved, 0), 0);
    close(saved);
}

// The 1484 bytes already filled are discarded, but socket and DMA buffer are kept; a restart on a
// new code, by contrast, gives up the buffer too.
TEST_F(TarvoLoop, SwitchMulticastWithOneAddressOnlyRestartsTheFilling)
{
    use_socket_pair();
    int socket = tc_->multicast_socket;
    EXPECT_EQ(take(data()), 0);
    RMuint8* buffer = dc_->buf;
    EXPECT_EQ(basic_action_switch_multicast(&h_), RM_OK);
    EXPECT_EQ(tc_->multicast_socket, socket);
    EXPECT_EQ(tc_->multicast_read_count, 0u);
    EXPECT_EQ(tc_->multicast_bytes_left, 32768);
    EXPECT_EQ(dc_->buf, buffer);
}

TEST_F(TarvoLoop, CleanUpClosesTheSocketAndFreesTheWorkspaces)
{
    use_socket_pair();
    ASSERT_EQ(take(data()), 0);  // a DMA buffer held
    auto start = std::chrono::steady_clock::now();
    CaptureStdout();
    EXPECT_EQ(tarvovideo_cleanup(&h_, RM_OK), RM_OK);
    GetCapturedStdout();
    // The limit shows that the clean-up does not sit out a long wait while a part-filled buffer is
    // held.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(h_.pMainContext, nullptr);
    // The clean-up has freed both workspaces, so these pointers are stale; null makes TearDown
    // skip them and the socket.
    dc_ = nullptr;
    tc_ = nullptr;
    EXPECT_EQ(media_sdk_sim::trace_count("rmlibplay_stop_all"), 1);
}

}  // namespace
