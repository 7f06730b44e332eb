// The video plug-in's print and notice actions on a running playback: the
// teletext page, the playing information, and the metadata's priority audio
// entries that the audio switch takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/multi_media_app/tarvovideo_actions.h"
#include "tests/app/multi_media_app/tarvovideo_run_fixture.h"
#include "tests/support/temp_board_root.h"

namespace {

using ts_test::pat_section;
using ts_test::pmt_section;

const std::vector<uint8_t> kTeletextDescriptor = {0x56, 5, 'e', 'n', 'g', 0x09, 0x00};
const std::vector<uint8_t> kDvbSubsDescriptor = {0x59, 8, 'e', 'n', 'g', 0x10, 0, 1, 0, 1};
const std::vector<uint8_t> kLanguageDescriptor = {0x0A, 4, 'f', 'r', 'a', 0};

// Video 0x101 (PCR), audio 0x102 in French, DVB subtitles 0x104 and teletext 0x105.
void feed_tables(RMLibPlayHandle* h)
{
    TarvoRun::feed_section(h, 0, pat_section(0, {{1, 0x100}}));
    TarvoRun::feed_section(h, 0x100,
                           pmt_section(0, 1, 0x101,
                                       {{0x02, 0x101, {}},
                                        {0x03, 0x102, kLanguageDescriptor},
                                        {0x06, 0x104, kDvbSubsDescriptor},
                                        {0x06, 0x105, kTeletextDescriptor}}));
}

RMFPPlaybackCommand command(RMuint32 code)
{
    RMFPPlaybackCommand c = {};
    c.command = code;
    return c;
}

TEST_F(TarvoRun, PrintTeletextShowsTheChosenPage)
{
    options_.demux.TeletextMode = 44;  // shown in the OSD
    run_set_up([&](RMLibPlayHandle* h) {
        feed_tables(h);
        ASSERT_NE(h->pTTXSource, nullptr);
        media_sdk_sim::teletext_page(1, 0, {"P100 school news"});
        struct Case {
            RMint32 magazine, page;
            RMstatus status;
            bool visible;
            RMuint32 currentMagazine, currentPage;  // the handle's current page after
        } cases[] = {
            {1, 0, RM_OK, true, 1, 0},
            {9, 0, RM_INVALID_PARAMETER, true, 1, 0},  // no such magazine: the page stays
            {2, 5, RM_OK, true, 2, 5},                 // not received yet: shown empty
            {10, 0, RM_OK, false, 10, 0},              // leaves teletext
        };
        for (const Case& c : cases) {
            testing::internal::CaptureStderr();
            size_t m = mark();
            RMFPPlaybackCommand cmd = command(RMFP_Playback_command_Print_Teletext);
            cmd.teletext.magazine = c.magazine;
            cmd.teletext.page = c.page;
            EXPECT_EQ(rmlibplay_process_command(h, &cmd), c.status) << c.magazine;
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(err.find("rmlibplay_teletext_refresh\n") != std::string::npos, c.status != RM_OK) << err;
            std::vector<std::string> refresh = calls(m, {"rmlibplay_teletext_refresh"});
            ASSERT_EQ(refresh.size(), 1u) << c.magazine;
            EXPECT_EQ(
                refresh[0].rfind(
                    "rmlibplay_teletext_refresh " + std::to_string(c.magazine) + " " + std::to_string(c.page) + " ", 0),
                0u)
                << refresh[0];
            media_sdk_sim::TeletextView v = media_sdk_sim::teletext_view();
            EXPECT_EQ(v.visible, c.visible) << c.magazine;
            EXPECT_EQ(h->current_txt_page.magazine, c.currentMagazine) << c.magazine;
            EXPECT_EQ(h->current_txt_page.page, c.currentPage) << c.magazine;
            if (c.magazine == 1) {
                EXPECT_EQ(v.rows, std::vector<std::string>{"P100 school news"});
            }
            if (c.magazine == 2) {
                EXPECT_TRUE(v.rows.empty());
            }
        }
    });
    EXPECT_EQ(closeStatus_, RM_OK);
    EXPECT_EQ(media_sdk_sim::trace_count("rmlibplay_demux_common_close_teletext_decoder"), 1);
}

TEST_F(TarvoRun, PrintInformationShowsTheStreamsAndTables)
{
    run_set_up([&](RMLibPlayHandle* h) {
        feed_tables(h);
        testing::internal::CaptureStdout();
        RMFPPlaybackCommand cmd = command(RMFP_Playback_command_Print_Information);
        cmd.debug.param1 = 3;
        cmd.debug.param2 = 4;
        EXPECT_EQ(rmlibplay_process_command(h, &cmd), RM_OK);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(media_sdk_sim::trace_count("rmlibplay_demux_common_print_playing_info 3 4"), 1);
        for (const char* line :
             {"Streams: video 257, audio 258, subtitles", "PAT: 1 programs\n", "  program 1 PMT PID 0x100\n",
              "PMT: 4 streams, PCR PID 0x101\n", "  stream type 0x02 PID 0x101\n", "  stream type 0x06 PID 0x105\n"}) {
            EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
        }
    });
}

std::vector<RMFPStreamMetadata> g_metadata;

RMstatus keep_metadata(void*, RMFPStreamMetadata* md)
{
    g_metadata.push_back(*md);
    return RM_OK;
}

// The framework's stream information: PID 0x102 twice, the second stream
// sent with transport priority 1.
struct PriorityAudio {
    RMLibPlayStreamEntry audio[2] = {};
    RMLibPlayStreamInfo info = {};
};

// One metadata notice with that stream information: true when it lists both.
bool notice_with_priority_audio(RMLibPlayHandle* h, PriorityAudio* p)
{
    p->audio[0].PID = p->audio[1].PID = 0x102;
    p->audio[1].TSPriority = 1;
    p->info.AudioStreamCount = 2;
    p->info.pAudio = p->audio;
    h->pStreamInfo = &p->info;
    h->profile.notify_stream_metadata = keep_metadata;
    tarvo_context(h)->flag = 0;
    g_metadata.clear();
    return notify_metadata(h) == RM_OK && g_metadata.size() == 1 && g_metadata[0].AudioStreamCount == 2;
}

// Drops the test's stream information and the descriptions made from it
// (the plug-in's clean-up frees them after a real run).
void forget_stream_info(RMLibPlayHandle* h)
{
    h->pStreamInfo = nullptr;
    for (auto*& text : tarvo_context(h)->metaData) {
        free(text);
        text = nullptr;
    }
}

// The framework knows a second stream on the audio PID, sent with the
// transport priority bit: the metadata lists it with bit 30 set on the PID,
// and switching to that id plays the PID with the priority flag.
TEST_F(TarvoRun, MetadataListsPriorityAudioThatTheSwitchTakes)
{
    run_set_up([&](RMLibPlayHandle* h) {
        feed_tables(h);
        PriorityAudio info;
        ASSERT_TRUE(notice_with_priority_audio(h, &info));
        const RMFPStreamMetadata& md = g_metadata[0];
        EXPECT_EQ(md.MetadataType, static_cast<RMuint32>(RMFPStreamMetadataType_None));
        EXPECT_EQ(md.Audio[0].id, 0x102);
        ASSERT_NE(md.Audio[0].pDescription, nullptr);
        EXPECT_STREQ(md.Audio[0].pDescription, "fra");
        EXPECT_EQ(md.Audio[1].id, 0x40000102);
        EXPECT_TRUE(md.Audio[1].Supported);
        ASSERT_NE(md.Audio[1].pDescription, nullptr);
        EXPECT_STREQ(md.Audio[1].pDescription, "PID : 258 - TS Priority 1 ");
        ASSERT_EQ(md.SubtitlesStreamCount, 1u);
        EXPECT_EQ(md.Subtitles[0].id, 0x104);
        EXPECT_EQ(md.Subtitles[0].Type, static_cast<RMuint32>(RMFPSubs_Embedded_dvb));
        ASSERT_NE(md.Subtitles[0].pDescription, nullptr);
        EXPECT_STREQ(md.Subtitles[0].pDescription, "DVB subtitles");
        ASSERT_EQ(md.VideoStreamCount, 1u);
        ASSERT_NE(md.Video[0].pDescription, nullptr);
        EXPECT_STREQ(md.Video[0].pDescription, "MPEG2");

        size_t m = mark();
        EXPECT_EQ(basic_action_switch_audio(h, md.Audio[1].id), RM_OK);
        EXPECT_EQ(h->current_stream_id.audio, 0x40000102);
        EXPECT_EQ(calls(m, {"DCCStopMultipleAudioSource", "DCCPlayMultipleAudioSource"}).size(), 2u);
        bool playing = false;
        for (auto& e : tarvo_context(h)->pid_handle_list) {
            if (e.handle != nullptr && e.profile.pid == 0x102) playing = e.playing;
        }
        EXPECT_TRUE(playing);
        forget_stream_info(h);
    });
}

// One TS packet holding a whole PES packet of private stream 1 with the
// given transport_priority bit; an adaptation field pads it to 188 bytes.
std::vector<uint8_t> pes_packet(uint16_t pid, bool priority, const std::string& payload, uint8_t cc)
{
    std::vector<uint8_t> pes = {0, 0, 1, 0xBD, 0, static_cast<uint8_t>(3 + payload.size()), 0x80, 0, 0};
    pes.insert(pes.end(), payload.begin(), payload.end());
    std::vector<uint8_t> p = {0x47, static_cast<uint8_t>(0x40 | (priority ? 0x20 : 0) | pid >> 8),
                              static_cast<uint8_t>(pid), static_cast<uint8_t>(0x30 | (cc & 0x0F))};
    size_t stuffing = 188 - 5 - pes.size();
    p.push_back(static_cast<uint8_t>(stuffing));
    if (stuffing > 0) {
        p.push_back(0);  // no adaptation flags
        p.insert(p.end(), stuffing - 1, 0xFF);
    }
    p.insert(p.end(), pes.begin(), pes.end());
    return p;
}

class TarvoPriorityRun : public TarvoRun {
   protected:
    // What the audio decoder of PID 0x102 received since its output opened.
    std::string audio_sink() const
    {
        for (const auto& e : std::filesystem::directory_iterator(root_.path() + "/run")) {
            if (e.path().filename().string().find("_pid258.es") != std::string::npos) {
                return ts_test::read_file(e.path().string());
            }
        }
        return "";
    }
    TempBoardRoot root_;
};

// A lossless audio stream whose AC-3 core travels in the same PID with the
// transport priority bit: the decoder takes the lossless packets until the
// switch to the priority entry of the metadata, then only the core's.
TEST_F(TarvoPriorityRun, SwitchToThePriorityEntryTakesOnlyThePriorityPackets)
{
    run_set_up([&](RMLibPlayHandle* h) {
        feed_section(h, 0, pat_section(0, {{1, 0x100}}));
        feed_section(h, 0x100, pmt_section(0, 1, 0x101, {{0x02, 0x101, {}}, {0x83, 0x102, {}}}));
        PriorityAudio info;
        ASSERT_TRUE(notice_with_priority_audio(h, &info));

        feed(h, pes_packet(0x102, true, "core-1", 0));
        feed(h, pes_packet(0x102, false, "lossless-1", 1));
        EXPECT_EQ(audio_sink(), "lossless-1");

        size_t m = mark();
        ASSERT_EQ(basic_action_switch_audio(h, g_metadata[0].Audio[1].id), RM_OK);
        EXPECT_EQ(calls(m, {"rmlibplay_demux_common_open_audio_decoder"}),
                  std::vector<std::string>{"rmlibplay_demux_common_open_audio_decoder 1"});  // AC-3
        feed(h, pes_packet(0x102, false, "lossless-2", 2));
        feed(h, pes_packet(0x102, true, "core-2", 3));
        EXPECT_EQ(audio_sink(), "core-2");
        forget_stream_info(h);
    });
}

}  // namespace
