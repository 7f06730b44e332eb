/*
 * Exercises the audio plug-in's helpers directly, with no broadcast sender. The drift, compaction
 * and CELT tests keep their state in locals and pass it in by pointer. The handle tests share a
 * fixture that builds a simulated SDK instance, a zeroed context and a DMA pool, then installs the
 * plug-in's actions into that context. Faults are queued in the simulator before the call under
 * test and cleared by its reset; the pending count is a global, so the fixture zeroes it too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/multi_media_app/tarvoaudio.h"
#include "app/multi_media_app/tarvoaudio_celt.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/support/temp_board_root.h"

namespace {

// Used only in failure messages; a value that is neither normal nor drop prints as "insert".
const char* name(FC_OPER fc)
{
    return fc == FC_NORMAL ? "normal" : fc == FC_DROP ? "drop" : "insert";
}

}  // namespace

TEST(TarvoAudioDrift, DecisionAtItsBoundaries)
{
    // 480 is the length of 256 sample frames at 48 kHz in 90 kHz ticks: 256 x 90000 / 48000.
    const RMuint64 F = 480;
    const RMuint64 T = 1000000;
    struct Case {
        RMuint64 L;
        FC_OPER previous;
        FC_OPER op;
        RMuint64 newL;
    };
    // Dropping has hysteresis. It starts once L is more than 6 F ahead of T and goes on until L is
    // at most 3 F ahead, so T + 3 F + 1 drops after a drop but plays after a normal frame. A drop
    // leaves L alone, which lets T catch up; the other two results move L on by F, or to T + 3 F
    // on a resync.
    const Case cases[] = {
        {T, FC_NORMAL, FC_NORMAL, T + F},
        {T - F + 1, FC_NORMAL, FC_NORMAL, T + 1},  // less than a frame behind
        {T - F, FC_NORMAL, FC_NORMAL, T + 3 * F},  // a frame behind: resync
        {T - 10 * F, FC_DROP, FC_NORMAL, T + 3 * F},
        {T + 1, FC_NORMAL, FC_INSERT, T + 1 + F},
        {T + F, FC_NORMAL, FC_INSERT, T + 2 * F},
        {T + F + 1, FC_NORMAL, FC_NORMAL, T + 2 * F + 1},
        {T + 3 * F, FC_DROP, FC_NORMAL, T + 4 * F},
        {T + 3 * F + 1, FC_DROP, FC_DROP, T + 3 * F + 1},
        {T + 3 * F + 1, FC_NORMAL, FC_NORMAL, T + 4 * F + 1},
        {T + 6 * F, FC_DROP, FC_DROP, T + 6 * F},
        {T + 6 * F, FC_INSERT, FC_NORMAL, T + 7 * F},
        {T + 6 * F + 1, FC_NORMAL, FC_DROP, T + 6 * F + 1},
    };
    for (const Case& c : cases) {
        // The call writes through both pointers, so each case gets its own copies.
        RMuint64 L = c.L;
        RMbool first = 0;
        FC_OPER op = tarvoaudio_decide(T, F, &L, &first, c.previous);
        EXPECT_EQ(op, c.op) << "L - T = " << static_cast<long long>(c.L - T) << " got " << name(op);
        EXPECT_EQ(L, c.newL) << "L - T = " << static_cast<long long>(c.L - T);
    }
    // The first frame of a time line is stamped two frames ahead.
    RMuint64 L = 7;
    // With first clear, an L of 7 would be far behind and resync to T + 3 F; the result T + 2 F
    // shows that first overrides both L and the previous drop.
    RMbool first = 1;
    EXPECT_EQ(tarvoaudio_decide(T, F, &L, &first, FC_DROP), FC_NORMAL);
    EXPECT_EQ(L, T + 2 * F);
    EXPECT_EQ(first, 0);
}

TEST(TarvoAudioDrift, FrameDurationsCarryTheRemainder)
{
    // 256 x 90000 / 44100 is 522 with 19800 left over. The remainder goes into the next call, so
    // the third frame gets 523 ticks and no drift builds up.
    RMuint64 remain = 0;
    EXPECT_EQ(tarvoaudio_frame_duration(8, 44100, &remain), 522u);
    EXPECT_EQ(remain, 19800u);
    // 441 frames of 256 at 44.1 kHz are exactly 2.56 s.
    RMuint64 total = 522;
    for (int i = 1; i < 441; ++i) total += tarvoaudio_frame_duration(8, 44100, &remain);
    EXPECT_EQ(total, 230400u);
    EXPECT_EQ(remain, 0u);
    // The remainder is counted in units of the sample rate, so it must be zero when the rate
    // changes, as it is here after 441 frames.
    EXPECT_EQ(tarvoaudio_frame_duration(8, 48000, &remain), 480u);
    EXPECT_EQ(tarvoaudio_frame_duration(10, 8000, &remain), 11520u);
    EXPECT_EQ(remain, 0u);
}

// Sixteen frames of 256 sample frames in, fifteen out; sample frame i of
// incoming frame k holds 1000 k + i.
TEST(TarvoAudioCompaction, SixteenInFifteenOut)
{
    audio_ctrl_t ctrl;
    memset(&ctrl, 0, sizeof ctrl);
    std::vector<std::vector<RMuint32>> out;
    std::vector<RMuint32> kept;
    for (RMuint32 k = 0; k < 16; ++k) {
        RMuint32 in[256];
        for (RMuint32 i = 0; i < 256; ++i) {
            in[i] = 1000 * k + i;
            // The sample frames at multiples of 16 are the ones left out: 240 of 256 stay, and 16
            // x 240 makes exactly 15 x 256.
            if (i % 16 != 0) kept.push_back(in[i]);
        }
        RMuint32 pos = 0;
        // A true result means cmpr_pcm holds a full frame. The caller takes it, zeroes cmpr_len
        // and calls again with the same pos, which remembers how far the input was used; a false
        // result means the input is used up.
        while (tarvoaudio_compact(&ctrl, in, 256, &pos)) {
            out.emplace_back(ctrl.cmpr_pcm, ctrl.cmpr_pcm + 256);
            ctrl.cmpr_len = 0;
        }
        if (k == 0) {
            EXPECT_TRUE(out.empty()) << "nothing is sent for the first frame";
        }
    }
    ASSERT_EQ(out.size(), 15u);
    EXPECT_EQ(ctrl.cmpr_len, 0u);
    // The first frame sent: the 240 kept of frame 0, then 1..15 and 17 of frame 1.
    EXPECT_EQ(out[0][0], 1u);
    EXPECT_EQ(out[0][239], 255u);
    const RMuint32 tail[16] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008,
                               1009, 1010, 1011, 1012, 1013, 1014, 1015, 1017};
    // 1016 is missing because index 16 is a multiple of 16.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[0][240 + i], tail[i]) << i;
    EXPECT_EQ(out[14][255], 15255u);
    std::vector<RMuint32> all;
    for (const auto& f : out) all.insert(all.end(), f.begin(), f.end());
    // Comparing the whole sequence also catches samples lost, doubled or reordered at the joins
    // between frames.
    EXPECT_EQ(all, kept);
}

TEST(TarvoAudioCompaction, AFrameSizeChangeStartsAfreshAndNothingOverflows)
{
    audio_ctrl_t ctrl;
    memset(&ctrl, 0, sizeof ctrl);
    RMuint32 big[1024];
    for (RMuint32 i = 0; i < 1024; ++i) big[i] = 0xB0000 + i;
    RMuint32 pos = 0;
    // Most of a 1024-sample frame waits...
    EXPECT_FALSE(tarvoaudio_compact(&ctrl, big, 1024, &pos));
    // 1024 less its 64 multiples of 16 leaves 960, too few for a full frame.
    EXPECT_EQ(ctrl.cmpr_len, 960u);
    // ...then 256-sample frames come: the waiting samples are not sent with them.
    RMuint32 small[256];
    for (RMuint32 i = 0; i < 256; ++i) small[i] = i;
    pos = 0;
    EXPECT_FALSE(tarvoaudio_compact(&ctrl, small, 256, &pos));
    EXPECT_EQ(ctrl.cmpr_len, 240u);
    // The first waiting sample is now 1 from the small frame, not 0xB0001 from the big one.
    EXPECT_EQ(ctrl.cmpr_pcm[0], 1u);
    // A count beyond the frame (corrupt state) is never written past.
    ctrl.cmpr_len = 4000;
    pos = 0;
    // The impossible count is thrown away and the buffer starts again, hence 240 and no full
    // frame.
    EXPECT_FALSE(tarvoaudio_compact(&ctrl, small, 256, &pos));
    EXPECT_EQ(ctrl.cmpr_len, 240u);
    // A frame length above the buffer is cut to it.
    pos = 0;
    ctrl.cmpr_len = 0;
    // Taken as it stands, a length of 5000 would keep 4687 samples and also read past the 1024 in
    // big.
    EXPECT_FALSE(tarvoaudio_compact(&ctrl, big, 5000, &pos));
    EXPECT_LE(ctrl.cmpr_len, static_cast<RMuint32>(TARVO_AUDIO_MAX_FRAMES));
}

namespace {

// A handle with the plug-in's actions and a context holding a DMA pool,
// outside any playback.
class TarvoAudioHandle : public testing::Test {
   protected:
    void SetUp() override
    {
        // The reset comes first so that faults and traces of an earlier test do not reach the
        // calls below.
        media_sdk_sim::reset();
        ASSERT_EQ(RUACreateInstance(&rua, 0), RM_OK);
        memset(&h, 0, sizeof h);
        memset(&ctx, 0, sizeof ctx);
        h.pRUA = rua;
        h.pMainContext = &ctx;
        // pBasicActions points into ctx, so it is set before the install call, and the tests can
        // then call through ctx.actions.
        h.pBasicActions = &ctx.actions;
        tarvoaudio_install_actions(&h);
        ASSERT_EQ(RUAOpenPool(rua, 0, 2, 12, RUA_POOL_DIRECTION_SEND, &ctx.pDMA), RM_OK);
        ctx.BufferingDone = 1;
        gRmPendNum = 0;
    }
    void TearDown() override
    {
        // The pool was opened on the instance, so it is closed first.
        RUAClosePool(ctx.pDMA);
        RUADestroyInstance(rua);
        media_sdk_sim::reset();
    }

    TempBoardRoot root;
    struct RUA* rua = nullptr;
    struct RMLibPlayHandle h;
    TarvoAudioPlaybackContext ctx;
};

}  // namespace

TEST_F(TarvoAudioHandle, FiftyFirstBufferRequestWithoutBufferEndsThePlayback)
{
    // More faults than the 51 requests below, so none of them can succeed.
    media_sdk_sim::fail("RUAGetBuffer", RM_PENDING, 100);
    testing::internal::CaptureStdout();
    // Starts non-null to prove that a pending request writes null. The status is still RM_OK then,
    // so callers must test the buffer.
    RMuint8* buf = reinterpret_cast<RMuint8*>(1);
    int endedAt = 0;
    bool allPending = true;
    for (int i = 1; i <= 51; ++i) {
        allPending = allPending && tarvoaudio_get_buffer(&h, &buf) == RM_OK && buf == nullptr;
        // Keeps only the first request that asks for clean-up, so ending too early fails as well.
        if (endedAt == 0 && ctx.process_action_goto == RMProcess_key_goto_cleanup) endedAt = i;
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(allPending);
    EXPECT_EQ(endedAt, 51);
    EXPECT_NE(out.find("RUAGetBuffer:RM_PENDING\r\n"), std::string::npos);

    // A request that succeeds resets the count; a count left over carries on.
    media_sdk_sim::reset();
    ctx.process_action_goto = RMProcess_key_goto_none;
    ASSERT_EQ(tarvoaudio_get_buffer(&h, &buf), RM_OK);
    EXPECT_NE(buf, nullptr);
    EXPECT_EQ(gRmPendNum, 0u);
    // Handed back before TearDown closes the pool.
    RUAReleaseBuffer(ctx.pDMA, buf);
    gRmPendNum = 50;
    media_sdk_sim::fail("RUAGetBuffer", RM_ERROR);
    testing::internal::CaptureStderr();
    // With 50 already counted, a failure of another kind gives the caller its own status and still
    // sends the playback to clean-up.
    EXPECT_EQ(tarvoaudio_get_buffer(&h, &buf), RM_ERROR);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ctx.process_action_goto, RMProcess_key_goto_cleanup);
}

TEST_F(TarvoAudioHandle, StcSpeedsStrictlyBetweenHalfAndDouble)
{
    struct Case {
        RMint32 N;
        RMuint32 M;
        bool accepted;
    };
    // Half and double are themselves accepted. The large values guard the arithmetic against
    // overflow; the last ratio is about 1e-10 under one half and still passes.
    const Case cases[] = {
        {1, 2, true},
        {2, 1, true},
        {50, 100, true},
        {200, 100, true},
        {49, 100, false},
        {201, 100, false},
        {0, 1, false},
        {-1, 1, false},
        {2147483647, 1, false},
        {1, 4294967295u, false},
        {2147483647, 4294967295u, true},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        RMstatus st = ctx.actions.set_stc_speed(&h, c.N, c.M);
        // Only the refusal code is tested; an accepted speed may return some other status.
        EXPECT_EQ(st != RM_ERROR_INVALID_COMMAND, c.accepted) << c.N << "/" << c.M;
    }
    // The decoder alone cannot be stopped: the broadcast cannot be seeked.
    EXPECT_EQ(ctx.actions.stop(&h, RMLibPlay_device_audio, 0), RM_ERROR_INVALID_COMMAND);
    testing::internal::GetCapturedStderr();
}

TEST_F(TarvoAudioHandle, QueryTakesTheAudioTypeAndSignsTheProfile)
{
    struct RMLibPlayHandlerProfile p = {7};
    h.profile.magic = RMmagic("01pl");
    h.application_type = RMFP_application_type_TARVO_VIDEO;
    // The magic is a valid one here, so the refusal comes from the application type alone; below,
    // the type is right and the magic is changed.
    EXPECT_EQ(rmlibplay_query_tarvoaudio(&h, &p), RM_ERROR);
    EXPECT_EQ(p.Signature, 0u);
    h.application_type = RMFP_application_type_TARVO_AUDIO;
    EXPECT_EQ(rmlibplay_query_tarvoaudio(&h, &p), RM_OK);
    h.profile.magic = RMmagic("01pf");
    EXPECT_EQ(rmlibplay_query_tarvoaudio(&h, &p), RM_ERROR);
    testing::internal::CaptureStderr();
    EXPECT_EQ(rmlibplay_query_tarvoaudio(nullptr, &p), RM_FATALINVALIDPOINTER);
    // A handle without its command source is refused before anything is set up.
    h.callback_context = this;
    EXPECT_EQ(rmplay_main_tarvoaudio(&h), RM_FATALINVALIDPOINTER);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("got NULL pointer for pHandle->profile.rmlibplay_get_audio_decoder\n"), std::string::npos)
        << err;
}

// Without the CELT library every rate and frame size of the broadcast still
// gets its mode and decoder (so raw PCM passes the decoder check), and CELT
// frames are refused with one error line per decoder.
TEST(TarvoAudioCelt, ModesForEveryRateAndFramesRefusedWithoutTheLibrary)
{
    if (tarvo_celt_available()) GTEST_SKIP() << "built with the CELT library";
    const int32_t rates[] = {8000, 16000, 22050, 32000, 44100, 48000};
    for (int32_t rate : rates) {
        for (int code = 8; code <= 10; ++code) {
            // Starts at a value other than CELT_OK, so the check shows that the call wrote it.
            int error = 1;
            CELTMode* mode = celt_mode_create(rate, 1 << code, &error);
            ASSERT_NE(mode, nullptr) << rate << " " << (1 << code);
            EXPECT_EQ(error, CELT_OK);
            CELTDecoder* dec = celt_decoder_create(mode, 2, &error);
            ASSERT_NE(dec, nullptr);
            // The decoder was made from the mode, so it goes first.
            celt_decoder_destroy(dec);
            celt_mode_destroy(mode);
        }
    }
    int error = 0;
    CELTMode* mode = celt_mode_create(48000, 256, &error);
    CELTDecoder* dec = celt_decoder_create(mode, 2, &error);
    // 256 sample frames of two channels.
    int16_t pcm[512];
    const unsigned char frame[64] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(celt_decode(dec, frame, sizeof frame, pcm, 256), CELT_UNIMPLEMENTED);
    // The second refusal returns the same code but prints nothing, which is why the captured text
    // holds one line.
    EXPECT_EQ(celt_decode(dec, frame, sizeof frame, pcm, 256), CELT_UNIMPLEMENTED);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error:  CELT frames cannot be decoded: this build has no CELT library\n");
    EXPECT_STREQ(celt_strerror(CELT_UNIMPLEMENTED), "request not implemented");
    celt_decoder_destroy(dec);
    celt_mode_destroy(mode);
}
