/*
 * Calls the application's playback callbacks the way the media library would and checks what they
 * print, return and leave in the context. Time comes from a fake clock handed to the simulator, so
 * printed durations are exact. Calls into the simulated SDK are counted by their trace text. The
 * context and display options come from the PlayerCmd fixture, while the board version lives
 * outside it and has to be put back after each test.
 */
#include "app/cnt_ctrl_app/store/board_type.h"
#include "tests/app/multi_media_app/cmd_fixture.h"

namespace {

// Time in microseconds. It moves only when the fixture moves it, so two calls without a step in
// between see the same instant.
RMuint64 g_now_us = 0;
RMuint64 fake_now()
{
    return g_now_us;
}

class Callbacks : public PlayerCmd {
   protected:
    void SetUp() override
    {
        PlayerCmd::SetUp();
        media_sdk_sim::set_clock(fake_now);
        g_now_us = 1000000;
    }
    void TearDown() override
    {
        // The board version is not part of the context that the base class frees, so a value from
        // one test would otherwise reach the next.
        CntSetBoardVersion(0);
        PlayerCmd::TearDown();
    }

    // Sends one notification per value and moves the clock after each, so value number i, counted
    // from 0, arrives at i * stepUs. Five values 50000 us apart span 200 ms, not 250.
    std::string progress(std::initializer_list<RMint64> values, RMuint64 stepUs,
                         RMuint32 info = RMFP_progress_info_type_percentage)
    {
        testing::internal::CaptureStdout();
        for (RMint64 v : values) {
            RMFPProgress p = {0, RMFP_progress_type_buffering, info, v};
            notify_progress(ctx, &p, nullptr);
            g_now_us += stepUs;
        }
        return testing::internal::GetCapturedStdout();
    }
};

}  // namespace

TEST_F(Callbacks, ProgressPrintsStartStepsOfMoreThanSixAndEnd)
{
    // 3 stays silent and 7 is printed: the step is measured from the last printed value, 0, as 7
    // lies only 4 above 3. 14 is again 7 further on. 100 gives the closing line instead of a
    // percentage.
    EXPECT_EQ(progress({0, 3, 7, 14, 100}, 50000),
              "Start of [buffering]\n[buffering] 7%\n[buffering] 14%\n\nEnd of [buffering] (time spent 200 ms)\n");
    // Unknown progress: one dot per 10 ms at most.
    EXPECT_EQ(progress({-1, -1, -1, -1}, 5000), "..");
    EXPECT_EQ(progress({123456}, 0, RMFP_progress_info_type_size), "[buffering] 123456 bytes\n");
    ctx->pOptions.playback.detect_only = 1;
    EXPECT_EQ(progress({0, 50}, 0), "");
}

TEST_F(Callbacks, PlaybackStateLines)
{
    struct Case {
        RMuint32 state;
        const char* line;
    };
    const Case cases[] = {
        {56, "State: Playing, speed: 1/1\n"},
        {57, "State: Paused\n"},
        {60, "State: Iframe fwd, speed: 1/1\n"},
        {62, "State: ????\n"},
        {63, "State: ????\n"},
        {66, "State: Buffering...\n"},
        {68, "State: Playing Iframe, speed: 1/1\n"},
        {55, ""},
        {70, ""},
    };
    for (const Case& c : cases) {
        RMFPPlaybackStatus s = {c.state, 1, 1};
        testing::internal::CaptureStdout();
        EXPECT_EQ(notify_playback_status(ctx, &s), RM_OK);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.state;
        // The state is kept even when no line was printed for it, as with 55 and 70.
        EXPECT_EQ(ctx->current_status.state, c.state);
    }
}

TEST_F(Callbacks, DmaPoolsLiveInRuaMemory)
{
    ASSERT_EQ(RUACreateInstance(&ctx->pRUA, 0), RM_OK);
    ctx->pOptions.playback.dmapool_in_rua_mem = 1;
    RMFPDMAPoolProfile profile = {0, 0, RUA_POOL_DIRECTION_SEND, 32, 15};
    struct RUABufferPool* pool = nullptr;
    ASSERT_EQ(open_dmapool_handler(ctx, &profile, &pool), RM_OK);
    // 32 buffers of 2^15 bytes: 32 * 32768 = 1048576, asked for in one block.
    EXPECT_EQ(media_sdk_sim::trace_count("RUAMalloc 1048576"), 1);
    EXPECT_NE(RUAPoolGetRUAArea(pool), 0u);
    EXPECT_EQ(close_dmapool_handler(ctx, pool), RM_OK);
    EXPECT_EQ(media_sdk_sim::trace_count("RUAFree"), 1);

    media_sdk_sim::fail("RUAMalloc", RM_ERROR);
    testing::internal::CaptureStderr();
    // The handler does not pass on the RM_ERROR of the allocation but turns it into an
    // out-of-memory status.
    EXPECT_EQ(open_dmapool_handler(ctx, &profile, &pool), RM_FATALOUTOFMEMORY);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot allocate 1048576 of RUA memory in DRAM 0\n"),
              std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_dmapool_handler(ctx, nullptr, &pool), RM_FATALINVALIDPOINTER);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "got NULL pointer for pProfile\n");
    RUADestroyInstance(ctx->pRUA);
}

TEST_F(Callbacks, StreamPropertiesReapplyTheDisplayOnBoards0And2)
{
    ASSERT_EQ(RUACreateInstance(&ctx->pRUA, 0), RM_OK);
    ASSERT_EQ(rmoutput_rua_fill_callbacks(ctx->pRUA, ctx->pHWLib), RM_OK);
    struct Case {
        uint8_t board;
        RMuint32 mask;
        int applies;
    };
    // Bit 0 of the mask marks the video properties as valid. The display is reapplied only with
    // that bit set and on board 0 or 2; {1, 0x3} has the bit but is on board 1.
    const Case cases[] = {{0, 0x2, 0}, {1, 0x2, 0}, {2, 0x2, 0}, {1, 0x3, 0}, {0, 0x1, 1}, {2, 0x1, 1}};
    for (const Case& c : cases) {
        CntSetBoardVersion(c.board);
        media_sdk_sim::reset();
        memset(&ctx->stream_properties, 0, sizeof ctx->stream_properties);
        // Cleared because the last two cases both expect 16: the second would pass on the value
        // left by the first.
        opt.hd.frame_info.frame_aspect_ratio_X = 0;
        RMFPStreamProperties p = {};
        p.valid_properties_mask = c.mask;
        p.video.id = 3;
        p.video.scaled_width = 16;
        p.video.scaled_height = 9;
        testing::internal::CaptureStdout();
        ASSERT_EQ(notify_current_streams_properties(ctx, &p), RM_OK);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(media_sdk_sim::trace_count("rmoutput_apply_display_options"), c.applies) << int(c.board);
        EXPECT_EQ(opt.hd.frame_info.frame_aspect_ratio_X, c.applies ? 16u : 0u);
        bool video = (c.mask & 1) != 0;
        EXPECT_EQ(ctx->stream_properties.video.id, video ? 3 : 0);
        EXPECT_EQ(out.find("No video\n") == std::string::npos, video) << out;
    }
    RUADestroyInstance(ctx->pRUA);
}

TEST_F(Callbacks, PlaybackStartListsCommandsOnceAndChecksTheScalerRoute)
{
    ctx->availableCommandsMask = 1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(notify_playback_start(ctx), RM_OK);
    std::string first = testing::internal::GetCapturedStdout();
    EXPECT_NE(first.find("Available Commands"), std::string::npos);
    EXPECT_NE(first.find("\nPlayback has started...\n"), std::string::npos);
    testing::internal::CaptureStdout();
    ASSERT_EQ(notify_playback_start(ctx), RM_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nPlayback has started...\n");
    EXPECT_FALSE(ctx->video_scaler_options_applied);

    struct Case {
        RMint32 scaler;
        RMuint32 route;
        RMstatus status;
    };
    // Routes 125 and 127 pass and their outer neighbours 124 and 128 fail. Scaler -1 skips the
    // check, so even 128 is accepted.
    const Case cases[] = {{6, 125, RM_OK}, {6, 127, RM_OK}, {6, 124, RM_ERROR}, {6, 128, RM_ERROR}, {-1, 128, RM_OK}};
    for (const Case& c : cases) {
        ctx->AppOptions.disp.scaler_ID = c.scaler;
        ctx->AppOptions.disp.route = c.route;
        testing::internal::CaptureStderr();
        EXPECT_EQ(apply_video_scaler_option(ctx), c.status) << c.route;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("Invalid route " + std::to_string(c.route) + "\n") != std::string::npos, c.status != RM_OK)
            << err;
    }
    // The last case left route 128 behind, so choosing scaler 6 again is enough to make the start
    // fail.
    ctx->AppOptions.disp.scaler_ID = 6;
    testing::internal::CaptureStderr();
    EXPECT_EQ(notify_playback_start(ctx), RM_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot apply video scaler options\n"), std::string::npos);
}

TEST_F(Callbacks, TablesOfTheStreamAreKeptAndPrinted)
{
    RMFPPATEntry programs[2] = {{1, 0x100}, {2, 0x200}};
    RMFPPAT pat = {2, programs};
    testing::internal::CaptureStdout();
    ASSERT_EQ(notify_pat(ctx, &pat), RM_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nPAT:  Number - PID (2 PMT)\n    #0001  - 0x0100 (256)\n    #0002  - 0x0200 (512)\n");
    // The caller's array changes after the call; the context must still hold 0x100, which shows
    // that it keeps a copy of the entries.
    programs[0].pmt_pid = 0;
    EXPECT_EQ(ctx->current_pat.pContent[0].pmt_pid, 0x100);
    RMFPPMTEntry streams[1] = {{0x1B, 0x101}};
    RMFPPMT pmt = {1, 0x101, 1, streams};
    testing::internal::CaptureStdout();
    ASSERT_EQ(notify_pmt(ctx, &pmt), RM_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nPMT:  Type    - PID #1\n    pcr      - 0x0101 (257)\n    0x001b   - 0x0101 (257)\n");
    RMFPPAT broken = {1, nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(notify_pat(ctx, &broken), RM_FATALINVALIDPOINTER);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "got NULL pointer for pPAT->pContent\n");
}
