// The video plug-in's set-up on a program stream (the audio PES entry and
// the decoder format it takes from the stream information or the options),
// and the custom PID filter of the options on a transport stream.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/media_sdk/demux_sim.h"
#include "tests/app/multi_media_app/tarvovideo_run_fixture.h"

namespace {

using Trace = std::vector<std::string>;

// Runs the plug-in's set-up, the body (told whether the set-up went
// through) and the release, with the framework's stream information.
class TarvoSetUpRun : public TarvoRun {
   protected:
    using Checked = std::function<void(RMLibPlayHandle*, bool)>;

    void run_checked(RMLibPlayStreamInfo* info, const Checked& body)
    {
        run([&](RMLibPlayHandle* h) {
            h->pStreamInfo = info;
            ASSERT_TRUE(tarvovideo_alloc_workspaces(h));
            tarvovideo_install_actions(h, &actions_);
            RMstatus end = RM_OK;
            testing::internal::CaptureStderr();
            bool ok = tarvovideo_setup(h, &end);
            err_ = testing::internal::GetCapturedStderr();
            body(h, ok);
            close_multicast(h);
            close_resources(h);
            h->pStreamInfo = nullptr;
            tarvovideo_free_workspaces(h);
        });
    }

    std::string err_;
};

class TarvoProgramStream : public TarvoSetUpRun {
   protected:
    void SetUp() override
    {
        TarvoSetUpRun::SetUp();
        options_.demux.system_type = RM_SYSTEM_MPEG2_PROGRAM;
        options_.playback.send_video = false;
        options_.audio.Codec = 0;  // the stream information decides
    }

    // One audio stream in the stream information.
    RMLibPlayStreamInfo one_audio(RMuint32 codec, RMuint32 subCodec, RMuint32 subId, RMuint32 channels, RMuint32 bits,
                                  RMuint32 rate)
    {
        audio_ = {};
        audio_.StreamID = static_cast<RMint32>(0xBD00 | subId);
        audio_.SubID = subId;
        audio_.Codec = codec;
        audio_.SubCodec = subCodec;
        audio_.Channels = channels;
        audio_.BitsPerSample = bits;
        audio_.SampleRate = rate;
        RMLibPlayStreamInfo info = {};
        info.AudioStreamCount = 1;
        info.pAudio = &audio_;
        return info;
    }

    RMLibPlayStreamEntry audio_ = {};
};

bool zero(const void* p, size_t n)
{
    static const char none[64] = {};
    return memcmp(p, none, n) == 0;
}

// Each PCM sub-codec fills its own parameters of the decoder profile; the
// others stay empty.
TEST_F(TarvoProgramStream, PcmSubCodecsFillTheirParameters)
{
    for (RMuint32 sub : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(sub);
        RMLibPlayStreamInfo info = one_audio(AudioDecoder_Codec_PCM, sub, 0xA2, 1, 24, 96000);
        size_t m = mark();
        run_checked(&info, [&](RMLibPlayHandle* h, bool ok) {
            ASSERT_TRUE(ok) << err_;
            EXPECT_EQ(calls(m, {"DCCOpenPesEntry"}), Trace{"DCCOpenPesEntry 189/162 in 0"});
            EXPECT_EQ(h->current_stream_id.audio, 0xBDA2);
            EXPECT_EQ(h->command_mask & 0x8000u, 0x8000u);  // switch audio
            RMLibPlayAudioProfile a = {};
            ASSERT_TRUE(media_sdk_sim::demux_audio_profile(&a));
            EXPECT_EQ(a.Codec, static_cast<RMuint32>(AudioDecoder_Codec_PCM));
            EXPECT_EQ(a.SubCodec, sub);
            const RMLibPlayAudioPCMParams pcm = {1, 24, 96000, false, true};
            const RMLibPlayAudioLPCMParams lpcm = {1, 24, 96000};
            const RMLibPlayAudioDVDAParams dvda = {1, 24, 96000};
            if (sub == 0) {
                EXPECT_EQ(memcmp(&a.PCM, &pcm, sizeof pcm), 0);
            } else {
                EXPECT_TRUE(zero(&a.PCM, sizeof a.PCM));
            }
            if (sub == 1 || sub == 3) {
                EXPECT_EQ(memcmp(&a.LPCM, &lpcm, sizeof lpcm), 0);
            } else {
                EXPECT_TRUE(zero(&a.LPCM, sizeof a.LPCM));
            }
            if (sub == 2) {
                EXPECT_EQ(memcmp(&a.DVDA, &dvda, sizeof dvda), 0);
            } else {
                EXPECT_TRUE(zero(&a.DVDA, sizeof a.DVDA));
            }
        });
    }
}

// A sub-codec or channel code the decoder cannot take ends the set-up
// before any audio decoder is opened; AAC takes its sub-codec as input format.
TEST_F(TarvoProgramStream, StreamFormatsRefusedAndAac)
{
    struct Case {
        RMuint32 codec, subCodec, channels;
        const char* notice;  // nullptr: accepted
    } cases[] = {
        {AudioDecoder_Codec_PCM, 4, 0, "Invalid subcodec 4!\n"},
        {AudioDecoder_Codec_PCM, 0, 2, "init_pes_table\n"},
        {AudioDecoder_Codec_AAC, 2, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subCodec);
        RMLibPlayStreamInfo info = one_audio(c.codec, c.subCodec, 1, c.channels, 16, 48000);
        size_t m = mark();
        run_checked(&info, [&](RMLibPlayHandle*, bool ok) {
            RMLibPlayAudioProfile a = {};
            bool open = media_sdk_sim::demux_audio_profile(&a);
            if (c.notice != nullptr) {
                EXPECT_FALSE(ok);
                EXPECT_FALSE(open);
                EXPECT_NE(err_.find(c.notice), std::string::npos) << err_;
                return;
            }
            ASSERT_TRUE(ok) << err_;
            ASSERT_TRUE(open);
            EXPECT_EQ(calls(m, {"DCCOpenPesEntry"}), Trace{"DCCOpenPesEntry 193/0 in 0"});
            EXPECT_EQ(a.Codec, static_cast<RMuint32>(AudioDecoder_Codec_AAC));
            EXPECT_EQ(a.AACInputFormat, 2u);
        });
    }
}

// The audio codec option, when set, decides the PES entry even with stream
// information; the entry's input type is the option's for 1, and for 2 only
// on private stream 1.
TEST_F(TarvoProgramStream, CodecOptionAndInputType)
{
    struct Case {
        RMuint32 codec, inputType;
        const char* entry;
    } cases[] = {
        {AudioDecoder_Codec_AC3, 2, "DCCOpenPesEntry 189/131 in 2"},
        {AudioDecoder_Codec_MPEG1, 2, "DCCOpenPesEntry 195/0 in 0"},
        {AudioDecoder_Codec_MPEG1, 1, "DCCOpenPesEntry 195/0 in 1"},
        {AudioDecoder_Codec_AC3, 0, "DCCOpenPesEntry 189/131 in 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        options_.audio.Codec = c.codec;
        options_.demux.audio_subid = 3;
        options_.demux.pes_pid_entry_input_type = c.inputType;
        RMLibPlayStreamInfo info = one_audio(AudioDecoder_Codec_PCM, 0, 0xA0, 1, 16, 48000);
        size_t m = mark();
        run_checked(&info, [&](RMLibPlayHandle* h, bool ok) {
            ASSERT_TRUE(ok) << err_;
            EXPECT_EQ(calls(m, {"DCCOpenPesEntry"}), Trace{c.entry});
            RMLibPlayAudioProfile a = {};
            ASSERT_TRUE(media_sdk_sim::demux_audio_profile(&a));
            EXPECT_EQ(a.Codec, c.codec);
            EXPECT_EQ(h->current_stream_id.audio, 0xBDA0);
        });
    }
}

// A custom PID of the options becomes a library filter made from the custom
// row (with the section filter of the row's section type when the section
// table has one), and gets its output; closing the demultiplexer task drops
// the filter. A filter the library refuses ends the set-up.
TEST_F(TarvoSetUpRun, ForcedCustomPidFilter)
{
    options_.demux.custom_pid = 0x300;
    RMlibplay_pid_output_entry_parameters& row = RMlibplay_pid_output_parameters1[TARVO_PID_ROWS - 1];
    ASSERT_EQ(row.type, static_cast<RMuint32>(RMFP_pid_type_custom));
    const RMuint32 sectionType = row.section_type;
    for (RMuint32 type : {sectionType, static_cast<RMuint32>(RMlibplay_section_type_custom)}) {
        SCOPED_TRACE(type);
        row.section_type = type;
        const RMLibPlayHandle* seen = nullptr;
        run_checked(nullptr, [&](RMLibPlayHandle* h, bool ok) {
            ASSERT_TRUE(ok) << err_;
            seen = h;
            std::vector<media_sdk_sim::CustomPIDFilter> filters = media_sdk_sim::custom_pid_filters(h);
            ASSERT_EQ(filters.size(), 1u);
            const RMFPCustomPIDParameters& p = filters[0].parameters;
            EXPECT_EQ(p.PID, 0x300);
            EXPECT_EQ(p.callback, &CustomPIDCallback);
            EXPECT_EQ(p.pCallbackContext, h);
            EXPECT_EQ(p.data_type, static_cast<RMuint32>(EMhwlibDataType_TS));
            EXPECT_EQ(p.buffer_count, 16u);
            EXPECT_EQ(p.buffer_size_log2, 15u);
            EXPECT_TRUE(p.partial_read);
            if (type == RMlibplay_section_type_custom) {
                ASSERT_EQ(filters[0].sections.size(), 1u);
                EXPECT_EQ(filters[0].sections[0].comp[0], 0x80);  // table id of the custom section row
            } else {
                EXPECT_TRUE(filters[0].sections.empty());
            }
            const RMlibplay_custom_pid_handle& f = tarvo_context(h)->custom_pid_filter_list[0];
            EXPECT_TRUE(f.used);
            EXPECT_TRUE(f.created);
            EXPECT_EQ(f.parameters.PID, 0x300);
        });
        EXPECT_TRUE(media_sdk_sim::custom_pid_filters(seen).empty());
    }
    row.section_type = sectionType;

    media_sdk_sim::fail("RMLibPlayCreateCustomPIDFilter", RM_ERROR);
    run_checked(nullptr, [&](RMLibPlayHandle* h, bool ok) {
        EXPECT_FALSE(ok);
        EXPECT_NE(err_.find("init_pid_table\n"), std::string::npos) << err_;
        EXPECT_FALSE(tarvo_context(h)->custom_pid_filter_list[0].used);
    });
}

}  // namespace
