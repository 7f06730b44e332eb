// The audio player on a multicast group inside the test's own network
// namespace, fed by the broadcast sender; what it played is read back from
// the SDK's WAV segments.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/multi_media_app/tarvoaudio.h"
#include "platform/media_sdk/audio_sim.h"
#include "tests/app/multi_media_app/player_fixture.h"
#include "tests/sim/brd_sender/brd_sender.h"
#include "tests/support/net_ns.h"
#include "tests/support/pcm_analysis.h"

namespace {

const char* kGroup = "239.1.2.3";
const uint16_t kPort = 5000;

class AudioPlay : public PlayerTest {
   protected:
    void SetUp() override
    {
        ASSERT_TRUE(enter_own_net_ns());
        ASSERT_EQ(system("ip link set lo multicast on && ip route replace 224.0.0.0/4 dev lo"), 0);
        PlayerTest::SetUp();
        media_sdk_sim::set_plugin(RMFP_application_type_TARVO_AUDIO, nullptr);
        media_sdk_sim::audio_reset();
        gRmPendNum = 0;
        start(2);
        ASSERT_TRUE(sender.open(kGroup, kPort));
    }

    void TearDown() override
    {
        PlayerTest::TearDown();
        set_realtime(false);
    }

    // The board runs the player task at high priority: here the test thread
    // (the sender) and the player task it starts get a real-time policy, so a
    // busy machine does not starve them (without the right they run as they are).
    static void set_realtime(bool on)
    {
        struct sched_param p;
        p.sched_priority = on ? 10 : 0;
        pthread_setschedparam(pthread_self(), on ? SCHED_FIFO : SCHED_OTHER, &p);
    }

    // Opens the player and waits until its plug-in has joined the group.
    void open_player()
    {
        set_realtime(true);
        ASSERT_EQ(OpenTarvoAudio(kGroup, kPort), eAV_OP_RET_SUCCESS);
        for (int i = 0; i < 2000 && media_sdk_sim::trace_count("rmlibplay_process_command 10055") == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(media_sdk_sim::trace_count("rmlibplay_process_command 10055"), 1);
    }

    size_t send(uint32_t rate, uint8_t code, const std::vector<uint8_t>& pcm, const std::atomic<bool>* stop = nullptr)
    {
        BrdAudioFormat f;
        f.rate = rate;
        f.frameCode = code;
        return sender.send_paced(brd_cut_pcm(f, pcm), (1000000000ull << code) / rate, stop);
    }

    BrdSender sender;
};

// A tone as ffmpeg makes it: signed 16-bit little-endian stereo.
std::vector<uint8_t> ffmpeg_tone(const std::string& dir, uint32_t rate, int hz, double seconds)
{
    std::string file = dir + "/tone.pcm";
    std::string cmd = "ffmpeg -v error -y -f lavfi -i sine=frequency=" + std::to_string(hz) +
                      ":sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds) +
                      " -ac 2 -f s16le -acodec pcm_s16le " + file;
    if (system(cmd.c_str()) != 0) return {};
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(AudioPlay, ToneOfFiveSecondsPlaysAsOneSegmentAtItsFrequency)
{
    std::vector<uint8_t> pcm = ffmpeg_tone(root.path(), 48000, 1000, 5.0);
    ASSERT_EQ(pcm.size(), 48000u * 5 * 4);
    testing::internal::CaptureStdout();
    open_player();
    size_t sent = send(48000, 9, pcm);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(CloseTarvoAudio(), eAV_OP_RET_SUCCESS);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sent, 469u);
    EXPECT_NE(out.find("sf.SampleFrequency:48000\n"), std::string::npos);

    // The first datagram changed the rate from the template's 44.1 kHz and
    // was not played; the 44.1 kHz decoder left no segment.
    std::vector<media_sdk_sim::AudioSegment> segs = media_sdk_sim::audio_segments();
    ASSERT_EQ(segs.size(), 1u);
    const media_sdk_sim::AudioSegment& s = segs[0];
    EXPECT_TRUE(s.complete);
    EXPECT_EQ(s.rate, 48000u);
    EXPECT_GE(s.frames, 48000u * 48 / 10);
    RMuint64 under = media_sdk_sim::audio_underrun_frames(s, 4800);
    std::string runs;
    for (const auto& u : s.underruns) runs += " " + std::to_string(u.first) + "+" + std::to_string(u.second);
    EXPECT_LT(under * 100, s.frames) << under << " underrun frames of " << s.frames << ":" << runs;

    std::vector<int16_t> left = left_channel(s.path);
    ASSERT_EQ(left.size(), s.frames);
    EXPECT_NEAR(dominant_hz(left, 48000, 48000), 1000.0, 5.0);
    EXPECT_NEAR(dominant_hz(left, 48000 * 3, 48000), 1000.0, 5.0);
}

TEST_F(AudioPlay, RateChangeStartsASecondSegment)
{
    testing::internal::CaptureStdout();
    open_player();
    send(44100, 8, brd_tone(44100, 440, 1.0));
    send(48000, 8, brd_tone(48000, 440, 1.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(CloseTarvoAudio(), eAV_OP_RET_SUCCESS);
    testing::internal::GetCapturedStdout();

    std::vector<media_sdk_sim::AudioSegment> segs = media_sdk_sim::audio_segments();
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].rate, 44100u);
    EXPECT_EQ(segs[1].rate, 48000u);
    for (const media_sdk_sim::AudioSegment& s : segs) {
        EXPECT_TRUE(s.complete);
        EXPECT_GE(s.frames, s.rate * 8 / 10) << s.path;
        std::vector<int16_t> left = left_channel(s.path);
        ASSERT_EQ(left.size(), s.frames);
        EXPECT_NEAR(dominant_hz(left, left.size() / 10, s.rate), 440.0, 5.0) << s.path;
    }
}

TEST_F(AudioPlay, PlaybackEndsByItselfWhenNoBufferComesFiftyOneTimes)
{
    media_sdk_sim::fail("RUAGetBuffer", RM_PENDING, 100000);
    testing::internal::CaptureStdout();
    open_player();
    std::atomic<bool> stop{false};
    std::thread feed([&] { send(44100, 8, brd_tone(44100, 440, 3.0), &stop); });
    for (int i = 0; i < 3000 && TarvoPlayerIsQuit() != eOS_TRUE; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    feed.join();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(TarvoPlayerIsQuit(), eOS_TRUE) << "still playing";
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPSendCommand 65"), 0) << "no Quit was needed";
    EXPECT_NE(out.find("RUAGetBuffer:RM_PENDING"), std::string::npos);
    EXPECT_TRUE(media_sdk_sim::audio_segments().empty());
}

// Without the handle of decoder instance 0 the start-up goes on: the
// decoder's common events are still inserted and the playback starts.
TEST_F(AudioPlay, CommonAudioEventsWithoutTheFirstDecoderInstance)
{
    media_sdk_sim::fail("DCCMultipleAudioSourceGetSingleDecoderHandleForInstance", RM_ERROR);
    testing::internal::CaptureStderr();
    open_player();
    EXPECT_EQ(CloseTarvoAudio(), eAV_OP_RET_SUCCESS);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Cannot get audio instances\n"), std::string::npos) << err;
    EXPECT_EQ(media_sdk_sim::trace_count("rmlibplay_insert_common_audio_events"), 1);
}
