// The network video plug-in's run state as the set-up leaves it, on the
// software SDK: STC, demultiplexer task, DMA pool, workspaces, the action
// table, a command queue of the test's own, and a datagram socket (a socket
// pair, or a multicast group joined through open_multicast).
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/multi_media_app/tarvovideo_actions.h"
#include "app/multi_media_app/tarvovideo_loop.h"
#include "app/multi_media_app/tarvovideo_play.h"
#include "platform/media_sdk/rmlibplay_run.h"
#include "platform/media_sdk/sdk_sim.h"
#include "platform/media_sdk/vcxo.h"
#include "platform/sys/sys.h"
#include "tests/sim/ts_sender/ts_sender.h"

// Builds a playback handle by hand, around the simulated SDK, so that a test can drive the plug-in
// at three depths: one datagram through take, one loop pass on a socket, or a whole run ended by a
// queued Quit. The handle's callbacks are static functions that get the fixture back from
// callback_context; they serve the STC and commands and record what the plug-in reports. A test
// that reads from a socket calls use_socket_pair before put. The fixture owns the workspaces, the
// pool and both sockets until TearDown, unless the plug-in's clean-up takes them first.
class TarvoLoopFixture : public ::testing::Test {
   public:
    void SetUp() override
    {
        // The simulator and the two counters below are global to the process, so what an earlier
        // test left in them would shift this test's counts.
        media_sdk_sim::reset();
        gRmPendNum = 0;
        audLostCounter = 0;
        ASSERT_EQ(RUACreateInstance(&rua_, 0), RM_OK);
        ASSERT_EQ(RMSTCOpen(&stc_), RM_OK);
        h_.pRUA = rua_;
        h_.callback_context = this;
        h_.application_type = RMFP_application_type_TARVO_VIDEO;
        h_.profile.magic = RMmagic("01pl");
        h_.profile.rmlibplay_get_stc = get_stc;
        h_.profile.rmlibplay_release_dmapool = release_dmapool;
        h_.profile.get_command = get_command;
        h_.profile.notify_stream_metadata = count_metadata;
        h_.profile.notify_progress_callback = record_progress;
        h_.profile.notify_playback_start = count_start;
        media_sdk_sim::fill_lib_sources(&h_);
        h_.accurate_seek_state = RMLibPlayAccurateSeek_state_disable;
        RMFPPlaybackOptions& o = h_.playback_options;
        o.dmapool_count = 32;
        o.dmapool_log2size = 15;
        o.linear_mode = 1;
        o.stc_compensation = 1;
        o.stc_offset_ms = -500;
        o.send_video = o.send_audio = 1;
        h_.demux_options.system_type = RM_SYSTEM_MPEG2_TRANSPORT;
        // With a single address there is nothing to switch to; the switch test relies on this.
        h_.demux_options.multicast_count = 1;
        snprintf(h_.demux_options.multicast_address[0], RMFP_MULTICAST_ADDR_SIZE, "%s", "239.10.0.1");
        h_.demux_options.multicast_port[0] = 5004;

        // The workspaces come zeroed from calloc because they are released with free, here in
        // TearDown or by the plug-in's clean-up; new would not match.
        dc_ = static_cast<demux_context*>(calloc(1, sizeof(demux_context)));
        tc_ = static_cast<tarvovideo_context*>(calloc(1, sizeof(tarvovideo_context)));
        dc_->specific_context = tc_;
        h_.pMainContext = dc_;
        h_.pBasicActions = &actions_;
        // The common fill runs before the assignments below, so the actions named there have the
        // last word.
        ASSERT_EQ(rmlibplay_process_command_fill_common(&h_), RM_OK);
        actions_.quit = basic_action_quit;
        actions_.bufferize = basic_action_bufferize;
        actions_.pause = basic_action_pause;
        actions_.seek = basic_action_seek;
        actions_.set_stc_speed = basic_action_set_stc_speed;
        actions_.apply_delay_to_outputs = basic_action_apply_delay_to_outputs;
        actions_.notify = basic_action_notify;
        actions_.switch_multicast = basic_action_switch_multicast;

        ASSERT_EQ(rmlibplay_demux_common_open_stc(&h_, 1), RM_OK);
        ASSERT_EQ(rmlibplay_demux_common_open_demux_task(&h_), RM_OK);
        // The module ID is read from the open demultiplexer task, so the task must be opened
        // first; the DMA pool below is then opened for that module.
        demuxModule_ = DCCGetDemuxTaskModuleId(static_cast<DCCDemuxTask*>(h_.pDemuxSource->source));
        dc_->demux_module_ID = demuxModule_;
        dc_->video_module_ID = EMHWLIB_MODULE(VideoDecoder, 0);
        dc_->audio_module_ID[0] = EMHWLIB_MODULE(AudioDecoder, 0);
        dc_->audio_module_ID_count = 1;
        // The count and size repeat the playback options above: 32 buffers of 2^15 = 32768 bytes
        // each.
        ASSERT_EQ(RUAOpenPool(rua_, demuxModule_, 32, 15, RUA_POOL_DIRECTION_SEND, &pool_), RM_OK);
        h_.pDMA = pool_;
        tc_->multicast_index = 0;
        tc_->multicast_socket = RM_INVALID_SOCKET;
        // One whole empty DMA buffer. This must agree with the pool's buffer size, as the filling
        // counts down from it.
        tc_->multicast_bytes_left = 32768;
        tc_->ProcessActionGoto = RMProcess_key_goto_none;
        tc_->position_of_pmt_pid_in_pid_handle_list = 0xFFFFFFFFu;
        // Comes last, when handle and workspaces are filled. A test that installs its own clock
        // calls it again afterwards.
        tarvovideo_loop_start();
    }

    // Also runs after a SetUp that failed half-way and after a test that ran the plug-in's
    // clean-up, hence the null checks. Such a test must set dc_ to null itself, or the workspaces
    // are freed twice.
    void TearDown() override
    {
        if (peer_ >= 0) close(peer_);
        if (dc_ != nullptr) {
            // The comparison is with RM_INVALID_SOCKET and not with zero, since descriptor 0 is a
            // valid socket.
            if (tc_->multicast_socket != RM_INVALID_SOCKET) close(tc_->multicast_socket);
            free(tc_);
            free(dc_);
        }
        rmlibplay_demux_common_close_demux_task(&h_);
        // The fixture opened stc_ and closes it itself below, so the handle keeps no release
        // callback for it.
        h_.profile.rmlibplay_release_stc = nullptr;
        rmlibplay_demux_common_close_stc(&h_);
        if (pool_ != nullptr) RUAClosePool(pool_);
        RMSTCClose(stc_);
        RUADestroyInstance(rua_);
        // Removes a manual clock that a test left installed when an assertion ended it early; such
        // a clock lives on the test's stack.
        sys_clock_set(nullptr);
    }

    // The plug-in reads datagrams from one end of a socket pair; the test
    // writes them to the other.
    void use_socket_pair()
    {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, sv), 0);
        // Tests queue 22 datagrams of 1500 bytes, 33000 in all, before the loop reads any. Both
        // ends therefore ask for 4 MiB; the system may grant less, and the result is not checked.
        int size = 4 << 20;
        setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        tc_->multicast_socket = sv[0];
        peer_ = sv[1];
    }
    void put(const std::vector<uint8_t>& d) { ASSERT_EQ(write(peer_, d.data(), d.size()), (ssize_t)d.size()); }
    // A data datagram of 1500 bytes (1484 payload bytes of value fill).
    static std::vector<uint8_t> data(uint8_t fill = 0x47, int code = -1, size_t payload = 1484)
    {
        // The header adds 16 bytes: a payload of 1484 makes 1500, and 1485 makes the first size
        // over the limit.
        std::vector<uint8_t> p(payload, fill);
        return ts_sender::data_datagram(p.data(), p.size(), code);
    }
    // Runs the datagram handling of the receive phase on bytes.
    int take(const std::vector<uint8_t>& d)
    {
        // The zeroed buffer is larger than the datagram, so header reads on a 10-byte datagram
        // stay inside it. The real length is passed separately; d must not exceed TARVO_RECV_BUF +
        // 100 bytes.
        std::vector<uint8_t> buf(TARVO_RECV_BUF + 100, 0);
        std::copy(d.begin(), d.end(), buf.begin());
        return tarvovideo_take_datagram(&h_, buf.data(), static_cast<RMint32>(d.size()));
    }
    // Decoder outputs of PIDs 256 (video) and 257 (audio), as the PMT of an
    // ffmpeg stream makes them.
    void stream_pids()
    {
        RMlibplay_pid_profile video = {}, audio = {};
        video.type = RMFP_pid_type_video;
        video.pid = 256;
        video.profile.video.Codec = 1;
        audio.type = RMFP_pid_type_audio;
        audio.pid = 257;
        audio.profile.audio.Codec = AudioDecoder_Codec_MPEG1;
        // The PIDs are created first, then made active, then given outputs, and only then enabled.
        ASSERT_EQ(create_pid(&h_, &video, false), RM_OK);
        ASSERT_EQ(create_pid(&h_, &audio, false), RM_OK);
        set_active_decoder_pid(&h_, RMFP_pid_type_video, 256);
        set_active_decoder_pid(&h_, RMFP_pid_type_audio, 257);
        ASSERT_EQ(manage_pids_outputs(&h_, 0x4 | 0x8, nullptr, 0), RM_OK);
        ASSERT_EQ(enable_disable_pid(&h_, RMFP_pid_type_video, true), RM_OK);
        ASSERT_EQ(enable_disable_pid(&h_, RMFP_pid_type_audio, true), RM_OK);
    }
    // Runs the loop while Quit comes after ms; the run's length.
    std::chrono::steady_clock::duration run_until_quit_after(int ms)
    {
        std::thread quitter([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            quit_later();
        });
        auto start = std::chrono::steady_clock::now();
        // A failed check here must not leave the function: destroying the quitter thread before
        // its join would terminate the process.
        EXPECT_EQ(tarvovideo_run_loop(&h_), RM_OK);
        auto took = std::chrono::steady_clock::now() - start;
        quitter.join();
        return took;
    }
    void quit_later()
    {
        // Queues Quit at once; the delay is the caller's. The lock is needed because the loop's
        // thread may be polling get_command.
        std::lock_guard<std::mutex> lock(mutex_);
        RMFPPlaybackCommand c = {};
        c.command = RMFP_Playback_command_Quit;
        commands_.push_back(c);
    }
    RMuint64 sent_to_demux() { return media_sdk_sim::sent_bytes(demuxModule_); }
    static int count_lines(const std::string& out, const std::string& line)
    {
        int n = 0;
        // Counts occurrences, not whole lines: the search resumes one character after each hit, so
        // two hits on one line count as two.
        for (size_t pos = out.find(line); pos != std::string::npos; pos = out.find(line, pos + 1)) ++n;
        return n;
    }

    static RMstatus get_stc(void* ctx, RMSTC** ppStc, RMuint32)
    {
        *ppStc = static_cast<TarvoLoopFixture*>(ctx)->stc_;
        return RM_OK;
    }
    // The clean-up hands the pool back here.
    static RMstatus release_dmapool(void* ctx, RUABufferPool* pool)
    {
        auto* f = static_cast<TarvoLoopFixture*>(ctx);
        if (pool != f->pool_) return RM_ERROR;
        // Cleared before closing, so that TearDown does not close the same pool again.
        f->pool_ = nullptr;
        return RUAClosePool(pool);
    }
    static RMstatus get_command(void* ctx, RMFPPlaybackCommand* c, RMuint32)
    {
        auto* f = static_cast<TarvoLoopFixture*>(ctx);
        std::lock_guard<std::mutex> lock(f->mutex_);
        // An empty queue answers at once with RM_PENDING; the third argument is ignored, so
        // polling never blocks here.
        if (f->commands_.empty()) return RM_PENDING;
        *c = f->commands_.front();
        f->commands_.pop_front();
        return RM_OK;
    }
    static RMstatus count_metadata(void* ctx, RMFPStreamMetadata* md)
    {
        auto* f = static_cast<TarvoLoopFixture*>(ctx);
        f->metadata_.push_back(*md);
        return RM_OK;
    }
    static RMstatus record_progress(void* ctx, RMFPProgress* p, RMbool*)
    {
        static_cast<TarvoLoopFixture*>(ctx)->progress_.push_back(p->value);
        return RM_OK;
    }
    static RMstatus count_start(void* ctx)
    {
        static_cast<TarvoLoopFixture*>(ctx)->starts_++;
        return RM_OK;
    }

    RUA* rua_ = nullptr;
    RMSTC* stc_ = nullptr;
    RUABufferPool* pool_ = nullptr;
    RMuint32 demuxModule_ = 0;
    RMLibPlayHandle h_ = {};
    RMLibPlayBasicActionCallbacks actions_ = {};
    demux_context* dc_ = nullptr;
    tarvovideo_context* tc_ = nullptr;
    // The test's end of the socket pair; -1 until use_socket_pair has run.
    int peer_ = -1;
    // Guards commands_ only. The recordings below are written without a lock, so read them when no
    // loop is running.
    std::mutex mutex_;
    std::deque<RMFPPlaybackCommand> commands_;
    std::vector<RMFPStreamMetadata> metadata_;
    std::vector<RMint64> progress_;
    int starts_ = 0;
};
