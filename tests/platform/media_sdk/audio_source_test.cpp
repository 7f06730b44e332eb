/*
 * Tests the simulated audio decoder with time that stands still until a test moves it. Buffers
 * carry time stamps in 90 kHz ticks, and the decoder plays them when the clock gets there, filling
 * gaps with silence that is recorded as underruns. What was played is kept as segments, each with
 * a WAV file, and these are compared frame by frame with what was sent. Two further tests cover
 * clock properties and a socket on descriptor 0.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/media_sdk/audio_sim.h"
#include "platform/media_sdk/media_sdk.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/support/temp_board_root.h"

namespace {

std::atomic<RMuint64> g_nowUs{0};

// The simulation takes a plain function as its clock, so the time lives in a global that the tests
// can change.
RMuint64 fake_clock()
{
    return g_nowUs.load();
}

// 48 kHz decoder on a clock that tests move by hand.
class AudioSource : public testing::Test {
   protected:
    void SetUp() override
    {
        media_sdk_sim::reset();
        media_sdk_sim::audio_reset();
        // The clock starts at one second, and at_ms counts from there. It is installed before the
        // STC is started, so at_ms(0) matches STC time 0.
        g_nowUs = 1000000;
        media_sdk_sim::set_clock(fake_clock);
        ASSERT_EQ(RUACreateInstance(&rua, 0), RM_OK);
        ASSERT_EQ(RMSTCOpen(&stc), RM_OK);
        RMSTCSetTime(stc, 0, 90000);
        RMSTCPlay(stc);
        ASSERT_EQ(RUAOpenPool(rua, 0, 4, 12, RUA_POOL_DIRECTION_SEND, &pool), RM_OK);
        memset(&profile, 0, sizeof profile);
        profile.Codec = AudioDecoder_Codec_PCM;
        profile.PCM.BitsPerSample = 16;
        profile.PCM.SamplingFrequency = 48000;
        profile.BitstreamFIFOSize = 0x10000;
        profile.XferFIFOCount = 16;
    }
    void TearDown() override
    {
        // A test that closes the source itself sets the pointer to null, which prevents a second
        // close here. The source goes first because it was opened on the STC and the instance
        // released below.
        if (source != nullptr) DCCCloseMultipleAudioSource(source);
        RUAClosePool(pool);
        RMSTCClose(stc);
        RUADestroyInstance(rua);
        media_sdk_sim::reset();
    }

    void open()
    {
        ASSERT_EQ(DCCOpenMultipleAudioSource(rua, stc, &profile, &source), RM_OK);
        ASSERT_EQ(DCCPlayMultipleAudioSource(source), RM_OK);
    }

    // A buffer of `frames` stereo sample frames all of value v, stamped pts.
    RMstatus send(RMuint32 frames, RMint16 v, RMuint64 pts)
    {
        RMuint8* buf = nullptr;
        EXPECT_EQ(RUAGetBuffer(pool, &buf, 0), RM_OK);
        // Each frame holds two 16-bit samples, so 480 frames are 960 samples and 1920 bytes.
        for (RMuint32 i = 0; i < frames * 2; ++i) memcpy(buf + 2 * i, &v, 2);
        RMAudioSendInfo info = {1, 0, pts, 0};
        RMstatus st = DCCMultipleAudioSendData(source, pool, buf, frames * 4, &info, sizeof info, nullptr);
        // The buffer goes back to the pool after a refused send as well; otherwise the full-queue
        // test would keep one.
        RUAReleaseBuffer(pool, buf);
        return st;
    }

    // Some tests call this after moving the clock and ignore the result, to have the decoder
    // looked at at that moment.
    RMuint32 state()
    {
        RMuint32 s = 0;
        EXPECT_EQ(RUAGetProperty(rua, EMHWLIB_MODULE(AudioDecoder, 0), RMAudioDecoderPropertyID_State, &s, sizeof s),
                  RM_OK);
        return s;
    }

    static void at_ms(RMuint64 ms) { g_nowUs = 1000000 + ms * 1000; }

    TempBoardRoot root;
    struct RUA* rua = nullptr;
    struct RMSTC* stc = nullptr;
    struct RUABufferPool* pool = nullptr;
    struct DCCMultipleAudioSource* source = nullptr;
    RMLibPlayAudioProfile profile;
};

std::vector<RMuint8> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<RMuint8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Skips the 44-byte header and 4 bytes for each earlier frame, and returns the first channel only.
// The frame must lie within the file.
RMint16 sample_at(const std::vector<RMuint8>& wav, size_t frame)
{
    RMint16 v;
    memcpy(&v, wav.data() + 44 + frame * 4, 2);
    return v;
}

}  // namespace

TEST_F(AudioSource, BuffersPlayWhenTheClockReachesThemAndGapsCountAsUnderruns)
{
    open();
    // 10 ms buffers (480 frames, 900 ticks) for 10 and 20 ms.
    ASSERT_EQ(send(480, 100, 900), RM_OK);
    ASSERT_EQ(send(480, 200, 1800), RM_OK);
    at_ms(5);
    EXPECT_EQ(state(), static_cast<RMuint32>(AudioDecoder_State_Playing));
    // The first stamp is 900 ticks, or 10 ms, so at 5 ms the decoder is playing but has put out
    // nothing.
    EXPECT_TRUE(media_sdk_sim::audio_segments().empty()) << "nothing plays before the first time stamp";
    at_ms(40);
    state();
    ASSERT_EQ(DCCCloseMultipleAudioSource(source), RM_OK);
    source = nullptr;

    std::vector<media_sdk_sim::AudioSegment> segs = media_sdk_sim::audio_segments();
    ASSERT_EQ(segs.size(), 1u);
    const media_sdk_sim::AudioSegment& s = segs[0];
    EXPECT_TRUE(s.complete);
    EXPECT_EQ(s.rate, 48000u);
    // Output runs from 10 ms to the clock at 40 ms. The two buffers fill 960 frames, and the last
    // 10 ms are 480 frames of silence.
    EXPECT_EQ(s.frames, 960u + 480u);
    ASSERT_EQ(s.underruns.size(), 1u);
    // An underrun is a pair of first frame and length.
    EXPECT_EQ(s.underruns[0], (std::pair<RMuint64, RMuint64>(960, 480)));
    // Frame 1200 lies in the middle of the gap from 960 to 1440, with 240 frames on each side.
    EXPECT_EQ(media_sdk_sim::audio_underrun_frames(s, 1200), 240u);

    std::vector<RMuint8> wav = read_file(s.path);
    ASSERT_EQ(wav.size(), 44u + 1440u * 4);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The header stores numbers with the lowest byte first. The cast on the top byte keeps its
    // shift by 24 out of signed arithmetic.
    RMuint32 dataBytes = wav[40] | wav[41] << 8 | wav[42] << 16 | static_cast<RMuint32>(wav[43]) << 24;
    EXPECT_EQ(dataBytes, 1440u * 4);
    RMuint32 rate = wav[24] | wav[25] << 8 | wav[26] << 16 | static_cast<RMuint32>(wav[27]) << 24;
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(sample_at(wav, 0), 100);
    EXPECT_EQ(sample_at(wav, 479), 100);
    EXPECT_EQ(sample_at(wav, 480), 200);
    // The silence is really written to the file as zero samples, so a frame number maps directly
    // to a position in it.
    EXPECT_EQ(sample_at(wav, 960), 0);
}

TEST_F(AudioSource, AStampAheadOfTheOutputWaitsAndALateOneFollowsAtOnce)
{
    open();
    ASSERT_EQ(send(480, 1, 0), RM_OK);
    // 20 ms ahead of where the first ends: 10 ms of silence in between.
    ASSERT_EQ(send(480, 2, 1800), RM_OK);
    at_ms(30);
    state();
    // Late: stamped in the past, played right after what is queued.
    ASSERT_EQ(send(480, 3, 900), RM_OK);
    at_ms(40);
    state();
    std::vector<media_sdk_sim::AudioSegment> segs = media_sdk_sim::audio_segments();
    ASSERT_EQ(segs.size(), 1u);
    // Sound from 0 to 10 ms, silence to 20, the second buffer to 30 and the late one to 40 make 4
    // * 480 frames. The late buffer adds no gap, which leaves a single underrun.
    EXPECT_EQ(segs[0].frames, 1920u);
    ASSERT_EQ(segs[0].underruns.size(), 1u);
    EXPECT_EQ(segs[0].underruns[0], (std::pair<RMuint64, RMuint64>(480, 480)));
}

TEST_F(AudioSource, FullFifoAnswersPendingAndNothingPlayedLeavesNoSegment)
{
    // The size has to be changed before open() passes the profile on. Each send is 256 * 4 = 1024
    // bytes, so four of them fill the queue.
    profile.BitstreamFIFOSize = 4096;
    open();
    // A stamp of 90000 is one second ahead and the clock stays at 0, so nothing plays and no room
    // is freed.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(send(256, 1, 90000), RM_OK);
    EXPECT_EQ(send(256, 1, 90000), RM_PENDING);
    ASSERT_EQ(DCCStopMultipleAudioSource(source), RM_OK);
    EXPECT_EQ(state(), static_cast<RMuint32>(AudioDecoder_State_Stopped));
    EXPECT_EQ(send(256, 1, 90000), RM_OK) << "stop empties the queue";
    ASSERT_EQ(DCCCloseMultipleAudioSource(source), RM_OK);
    source = nullptr;
    EXPECT_TRUE(media_sdk_sim::audio_segments().empty());
    RMuint32 s = 0;
    EXPECT_EQ(RUAGetProperty(rua, EMHWLIB_MODULE(AudioDecoder, 0), RMAudioDecoderPropertyID_State, &s, sizeof s),
              RM_ERROR)
        << "no decoder open";
}

TEST_F(AudioSource, StcReadsThroughItsModuleProperties)
{
    RMuint32 module = 0;
    ASSERT_EQ(DCCSTCGetModuleId(stc, &module), RM_OK);
    at_ms(1000);
    RMuint32 resolution = 0;
    ASSERT_EQ(RUAGetProperty(rua, module, RMSTCPropertyID_StcTimeResolution, &resolution, sizeof resolution), RM_OK);
    EXPECT_EQ(resolution, 90000u);
    RMuint64 t = 0;
    // The resolution read above goes in as the unit of the answer: 1000 ms at 90000 ticks a second
    // gives 90000.
    ASSERT_EQ(RUAExchangeProperty(rua, module, RMSTCPropertyID_TimeInfo, &resolution, sizeof resolution, &t, sizeof t),
              RM_OK);
    EXPECT_EQ(t, 90000u);
}

TEST(RmSocket, DescriptorZeroIsAUsableSocket)
{
    int saved = dup(0);
    ASSERT_GE(saved, 0);
    // A new descriptor takes the lowest free number, so closing standard input makes the socket
    // get 0.
    close(0);
    RMsocket s = RMSocketOpenDgram(0, 0);
    EXPECT_EQ(s, 0) << "descriptor 0 is a socket like any other";
    // Descriptor 0 needs no close of its own, since dup2 closes whatever is there when it restores
    // standard input.
    if (s > 0) RMSocketClose(s);
    dup2(saved, 0);
    close(saved);
}
