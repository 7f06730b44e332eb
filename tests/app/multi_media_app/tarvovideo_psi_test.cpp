// Program choice of the video plug-in from PAT and PMT sections fed through
// the demultiplexer of a real run: repeats, program cycling, full and
// partial program changes, the empty PMT, the version filter and recovery.
#include <gtest/gtest.h>

#include "tests/app/multi_media_app/tarvovideo_run_fixture.h"

namespace {

using ts_test::pat_section;
using ts_test::pmt_section;

// Stream types as a PMT carries them. The plug-in's codec numbers are different: 0x02 becomes
// Codec 1 and 0x1B becomes Codec 7 in the checks below.
constexpr uint8_t kMpeg2Video = 0x02, kH264 = 0x1B, kMp2 = 0x03;

std::vector<uint8_t> program(uint8_t version, uint16_t number, uint16_t video, uint8_t videoType, uint16_t audio)
{
    return pmt_section(version, number, video, {{videoType, video, {}}, {kMp2, audio, {}}});
}

// What the library does when buffering ends: Play of every device.
void end_buffering(RMLibPlayHandle* h)
{
    RMFPPlaybackCommand c = {};
    c.command = RMLibPlay_command_type_EndBuffering;
    process_key(h, &c, 0, 0);
}

// Returns 0 while there is no PMT entry. PID 0 belongs to the PAT, so 0 cannot be mistaken for a
// real PMT PID.
RMuint16 pmt_pid(RMLibPlayHandle* h)
{
    RMlibplay_pid_profile* p = get_pid_profile_from_pid_type(h, RMFP_pid_type_pmt);
    return p != nullptr ? p->pid : 0;
}

RMlibplay_pid_handle* entry(RMLibPlayHandle* h, RMuint16 pid)
{
    // Rows without a handle are free and are skipped, whatever PID their profile holds. If several
    // types share a PID, the first row is returned.
    for (auto& e : tarvo_context(h)->pid_handle_list) {
        if (e.handle != nullptr && e.profile.pid == pid) return &e;
    }
    return nullptr;
}

// In the tests below a full program change shows up as these three calls and a partial one as none
// of them.
const std::vector<std::string> kStops = {"DCCStopDemuxTask", "rmlibplay_stop_video_source",
                                         "DCCStopMultipleAudioSource"};

TEST_F(TarvoRun, FirstPatAndPmtChooseTheProgramAndRepeatsChangeNothing)
{
    run_set_up([&](RMLibPlayHandle* h) {
        tarvovideo_context* t = tarvo_context(h);
        feed_section(h, 0, pat_section(0, {{1, 0x100}}));
        EXPECT_EQ(pmt_pid(h), 0x100);
        EXPECT_FALSE(t->pmt_received);
        EXPECT_EQ(commandMasks_.back() & 0x20000, 0u);  // one program: no switch

        feed_section(h, 0x100, program(0, 1, 0x101, kMpeg2Video, 0x102));
        EXPECT_TRUE(t->pmt_received);
        EXPECT_EQ(h->current_stream_id.video, 0x101);
        EXPECT_EQ(h->current_stream_id.audio, 0x102);
        ASSERT_NE(entry(h, 0x101), nullptr);
        EXPECT_EQ(entry(h, 0x101)->profile.profile.video.Codec, 1u);
        EXPECT_NE(entry(h, 0x101)->output_handle_list[0], nullptr);
        // The PCR travels in the video PID: no PCR entry, but the PCR PID is set.
        RMuint16 pcr = 0;
        EXPECT_TRUE(rm_module_property(DCCGetDemuxTaskModuleId(static_cast<DCCDemuxTask*>(h->pDemuxSource->source)),
                                       RMDemuxTaskPropertyID_PidBankPCRPid, &pcr, sizeof pcr));
        EXPECT_EQ(pcr, 0x101);
        EXPECT_EQ(get_pid_profile_from_pid_type(h, RMFP_pid_type_pcr), nullptr);
        end_buffering(h);
        EXPECT_TRUE(t->video_is_playing);

        size_t m = mark();
        feed_section(h, 0, pat_section(0, {{1, 0x100}}));
        // Version 3 here and version 4 below come with the same content as before. What the
        // sections say is compared and not just the version numbers, so playback goes on without a
        // stop or a reopened PID.
        feed_section(h, 0, pat_section(3, {{1, 0x100}}));
        feed_section(h, 0x100, program(0, 1, 0x101, kMpeg2Video, 0x102));
        feed_section(h, 0x100, program(4, 1, 0x101, kMpeg2Video, 0x102));
        EXPECT_EQ(calls(m, {"DCCStopDemuxTask", "DCCOpenPidEntry", "DCCSetPidEntry", "DCCSetSectionEntry"}),
                  std::vector<std::string>{});
        EXPECT_TRUE(t->video_is_playing);
    });
    EXPECT_EQ(closeStatus_, RM_OK);
}

TEST_F(TarvoRun, TwoProgramStreamCyclesPrograms)
{
    run_set_up([&](RMLibPlayHandle* h) {
        feed_section(h, 0, pat_section(0, {{1, 0x100}, {2, 0x200}}));
        EXPECT_EQ(pmt_pid(h), 0x100);
        EXPECT_NE(commandMasks_.back() & 0x20000, 0u);
        feed_section(h, 0x100, program(0, 1, 0x101, kMpeg2Video, 0x102));
        end_buffering(h);

        struct Step {
            uint16_t pmt, video;
            std::vector<uint8_t> section;
        } steps[] = {{0x200, 0x201, program(0, 2, 0x201, kH264, 0x202)},
                     {0x100, 0x101, program(0, 1, 0x101, kMpeg2Video, 0x102)}};
        for (auto& s : steps) {
            RMFPPlaybackCommand c = {};
            c.command = RMFP_Playback_command_SwitchProgram;
            c.stream_id = 0;  // next program
            ASSERT_EQ(RMFPSendCommand(handle_, &c), RM_OK);
            EXPECT_EQ(process_key(h, nullptr, 0, 0), static_cast<RMuint32>(RMProcess_key_goto_none));
            EXPECT_EQ(statuses_.back().lastCommandStatus, RM_OK);
            EXPECT_EQ(pmt_pid(h), s.pmt);
            // The switch retargets the PMT PID, but the streams of the new program are unknown
            // until that PMT has been fed. This is why the section comes after the command and the
            // stream ids are checked after the section.
            EXPECT_FALSE(tarvo_context(h)->pmt_received);
            feed_section(h, s.pmt, s.section);
            EXPECT_EQ(h->current_stream_id.video, s.video);
            EXPECT_EQ(entry(h, s.video == 0x101 ? 0x201 : 0x101), nullptr);  // the other program's PIDs are gone
            end_buffering(h);
        }
    });
}

TEST_F(TarvoRun, PartialChangeKeepsDecodersAndCodecChangeForcesFullChange)
{
    run_set_up([&](RMLibPlayHandle* h) {
        feed_section(h, 0, pat_section(0, {{1, 0x100}}));
        feed_section(h, 0x100, program(0, 1, 0x101, kMpeg2Video, 0x102));
        end_buffering(h);

        // A new audio stream beside the playing ones: a PID entry, no output, nothing stopped.
        size_t m = mark();
        // The playing PIDs and codecs are unchanged, so the change is partial. The new audio PID
        // is not the active one and gets an entry without an output.
        feed_section(h, 0x100,
                     pmt_section(1, 1, 0x101, {{kMpeg2Video, 0x101, {}}, {kMp2, 0x102, {}}, {kMp2, 0x103, {}}}));
        EXPECT_EQ(calls(m, kStops), std::vector<std::string>{});
        ASSERT_NE(entry(h, 0x103), nullptr);
        EXPECT_EQ(entry(h, 0x103)->output_handle_list[0], nullptr);
        EXPECT_EQ(h->current_stream_id.audio, 0x102);
        EXPECT_NE(commandMasks_.back() & 0x8000, 0u);  // two audio streams: switch audio

        // H.264 on the playing video PID: full change.
        m = mark();
        // The PID stays 0x101, but the decoder was opened for Codec 1 and the stream now needs 7,
        // so it cannot be kept. The full change also drops 0x103, which this PMT no longer lists.
        feed_section(h, 0x100, program(2, 1, 0x101, kH264, 0x102));
        EXPECT_EQ(calls(m, kStops), (std::vector<std::string>{"DCCStopDemuxTask", "rmlibplay_stop_video_source 1",
                                                              "DCCStopMultipleAudioSource"}));
        ASSERT_NE(entry(h, 0x101), nullptr);
        EXPECT_EQ(entry(h, 0x101)->profile.profile.video.Codec, 7u);
        EXPECT_EQ(entry(h, 0x103), nullptr);
        EXPECT_EQ(h->current_stream_id.video, 0x101);
    });
}

TEST_F(TarvoRun, EmptyPmtEndsTheRunWithAnError)
{
    run_set_up([&](RMLibPlayHandle* h) {
        feed_section(h, 0, pat_section(0, {{1, 0x100}}));
        testing::internal::CaptureStderr();
        size_t m = mark();
        feed_section(h, 0x100, pmt_section(0, 1, 0x1FFF, {}));
        std::string err = testing::internal::GetCapturedStderr();
        // The error is left in a flag for the run to end on; the demultiplexer is stopped at once
        // and pmt_received stays false.
        EXPECT_EQ(tarvo_context(h)->quit_with_error, 1u);
        EXPECT_NE(err.find("create_pids_from_pmt: Emtpy PMT"), std::string::npos);
        // The line break tells this notice from the longer one checked above, which starts with
        // the same name.
        EXPECT_NE(err.find("create_pids_from_pmt\n"), std::string::npos);
        EXPECT_EQ(calls(m, {"DCCStopDemuxTask"}).size(), 1u);
        EXPECT_FALSE(tarvo_context(h)->pmt_received);
    });
}

TEST_F(TarvoRun, PatWithoutProgramIsKeptAndItsRepeatIgnored)
{
    run_set_up([&](RMLibPlayHandle* h) {
        testing::internal::CaptureStderr();
        feed_section(h, 0, pat_section(0, {{0, 0x10}}));  // network PID only
        feed_section(h, 0, pat_section(0, {{0, 0x10}}));
        std::string err = testing::internal::GetCapturedStderr();
        // The search for a second notice starts one character after the first. Finding none shows
        // that the unusable PAT was stored, so its repeat was recognised.
        size_t first = err.find("PAT contains no valid PMT");
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(err.find("PAT contains no valid PMT", first + 1), std::string::npos);
        EXPECT_EQ(pmt_pid(h), 0);
    });
}

// A changed PAT under the same version passes only without the version filter.
TEST_F(TarvoRun, VersionFilterLetsOnlyNewVersionsThrough)
{
    struct Case {
        RMuint32 filter;
        uint16_t afterSameVersion;
    } cases[] = {{0, 0x200}, {3, 0x100}};
    for (const Case& c : cases) {
        options_.demux.section_filter_based_on_new_version = c.filter;
        run_set_up([&](RMLibPlayHandle* h) {
            feed_section(h, 0, pat_section(0, {{1, 0x100}}));
            // The PMT PID moves to 0x200 while the version stays 0. With filter 3 the section is
            // dropped and 0x100 remains; version 1 then passes in both cases.
            feed_section(h, 0, pat_section(0, {{1, 0x200}}));
            EXPECT_EQ(pmt_pid(h), c.afterSameVersion) << "filter " << c.filter;
            feed_section(h, 0, pat_section(1, {{1, 0x300}}));
            EXPECT_EQ(pmt_pid(h), 0x300) << "filter " << c.filter;
        });
    }
}

TEST_F(TarvoRun, RecoveryMakesTheSamePatNewAgain)
{
    // With the filter on, a section of a known version would be dropped. The unchanged sections
    // fed below get through because recovery resets it.
    options_.demux.section_filter_based_on_new_version = 3;
    run_set_up([&](RMLibPlayHandle* h) {
        tarvovideo_context* t = tarvo_context(h);
        feed_section(h, 0, pat_section(0, {{1, 0x100}}));
        feed_section(h, 0x100, program(0, 1, 0x101, kMpeg2Video, 0x102));
        end_buffering(h);

        size_t m = mark();
        EXPECT_EQ(RecoverRmPendStatus(h), RM_OK);
        // The demultiplexer plays again at once so that it can receive the PAT, but video stays
        // stopped until the program has been chosen anew.
        EXPECT_EQ(
            calls(m, {"DCCStopDemuxTask", "rmlibplay_stop_video_source", "DCCSetSectionEntry", "DCCPlayDemuxTask"}),
            (std::vector<std::string>{"DCCStopDemuxTask", "rmlibplay_stop_video_source 1", "DCCSetSectionEntry",
                                      "DCCPlayDemuxTask"}));
        EXPECT_EQ(t->pat_info.count, 0u);
        EXPECT_FALSE(t->video_is_playing);

        feed_section(h, 0, pat_section(0, {{1, 0x100}}));  // unchanged, still new
        EXPECT_FALSE(t->pmt_received);
        m = mark();
        feed_section(h, 0x100, program(0, 1, 0x101, kMpeg2Video, 0x102));  // the PMT filter was reset too
        EXPECT_TRUE(t->pmt_received);
        // The program is the same as before, yet the one video stop shows that it was set up again
        // like a new one.
        EXPECT_EQ(calls(m, {"rmlibplay_stop_video_source"}).size(), 1u);
    });
}

TEST_F(TarvoRun, SetPmtErrors)
{
    run_set_up([&](RMLibPlayHandle* h) {
        testing::internal::CaptureStderr();
        // No PAT has been fed yet, so there is no list to look the PID up in. The second failure
        // has a list, but 0x555 is not in it, and the current PMT stays chosen.
        EXPECT_EQ(set_pmt(h, 0), RM_ERROR);
        feed_section(h, 0, pat_section(0, {{1, 0x100}, {2, 0x200}}));
        EXPECT_EQ(set_pmt(h, 0x555), RM_ERROR);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("set_pmt : no PAT available"), std::string::npos);
        EXPECT_NE(err.find("set_pmt : PMT PID 0x555 not found"), std::string::npos);
        EXPECT_EQ(pmt_pid(h), 0x100);
        EXPECT_EQ(set_pmt(h, 0x200), RM_OK);
        EXPECT_EQ(pmt_pid(h), 0x200);
    });
}

// An ffmpeg stream through the whole control path: set-up, PAT, PMT, full
// change, end of buffering; the decoder sinks then take the elementary
// streams from the first packets after the restart on.
TEST_F(TarvoRun, RealStreamReachesTheDecoders)
{
    TempBoardRoot root;
    ASSERT_TRUE(ts_test::make_stream(root.path(), 4));
    std::string ts = ts_test::read_file(root.path() + "/test.ts");
    run_set_up([&](RMLibPlayHandle* h) {
        // 1316 bytes are seven packets of 188, the usual load of a multicast datagram. The last
        // piece is shorter if the length does not divide evenly.
        for (size_t off = 0; off < ts.size(); off += 1316) {
            size_t n = std::min<size_t>(1316, ts.size() - off);
            feed(h, std::vector<uint8_t>(ts.begin() + off, ts.begin() + off + n));
            // Buffering ends here once the PMT has chosen the program and the devices are still
            // stopped. While video plays, the condition is false and no further command is sent.
            if (tarvo_context(h)->pmt_received && !tarvo_context(h)->video_is_playing) end_buffering(h);
        }
        EXPECT_EQ(h->current_stream_id.video, 256);
        EXPECT_EQ(h->current_stream_id.audio, 257);
    });
    for (const char* es : {"v", "a"}) {
        std::string ref = ts_test::read_file(root.path() + "/" + es + ".ref");
        std::string sink =
            ts_test::read_file(root.at(std::string("/run/demux0_pid") + (es[0] == 'v' ? "256" : "257") + ".es"));
        // An empty sink would be found in any reference, so it has to be ruled out first.
        ASSERT_FALSE(sink.empty()) << es;
        EXPECT_NE(ref.find(sink), std::string::npos) << es;
        // Packets before the restart are lost, so up to a tenth may be missing: a reference of
        // 1000 bytes needs a sink of at least 900. Multiplying both sides avoids a rounded ratio.
        EXPECT_GE(sink.size() * 10, ref.size() * 9) << es;
    }
}

}  // namespace
