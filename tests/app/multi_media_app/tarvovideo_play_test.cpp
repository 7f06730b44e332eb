// Play, Stop and close_resources of the video plug-in as golden traces of
// the SDK calls, the stop action's refusal, process_key's outcomes and the
// set-up: allowed commands, option defaults, handle check, forced PIDs.
#include <gtest/gtest.h>

#include "tests/app/multi_media_app/tarvovideo_run_fixture.h"

namespace {

using ts_test::pat_section;
using ts_test::pmt_section;
using Trace = std::vector<std::string>;

// Program 1 has PMT PID 0x100, MPEG-2 video on 0x101 and MPEG audio on 0x102, with the PCR inside
// the video PID. The PAT has to go first, because the entry for the PMT PID is made from it; the
// PMT would not be received otherwise.
void start_program(RMLibPlayHandle* h)
{
    TarvoRun::feed_section(h, 0, pat_section(0, {{1, 0x100}}));
    TarvoRun::feed_section(h, 0x100, pmt_section(0, 1, 0x101, {{0x02, 0x101, {}}, {0x03, 0x102, {}}}));
}

// Selects the traced calls that the golden lists are compared with. Names match as prefixes, so
// the arguments are still checked, and calls outside this set can change without breaking these
// traces.
const Trace kDeviceCalls = {"rmlibplay_statistics_reset",
                            "rmlibplay_textsubtitles_flush",
                            "RUASetProperty",
                            "DCCStopDemuxTask",
                            "DCCPlayDemuxTask",
                            "rmlibplay_stop_video_source",
                            "rmlibplay_play_video_source",
                            "DCCStopMultipleAudioSource",
                            "DCCPlayMultipleAudioSource",
                            "DCCEnableDemuxOutput",
                            "DCCDisableDemuxOutput",
                            "DCCFlushDemuxOutput",
                            "rmlibplay_reset_accurate_seek",
                            "rmlibplay_process_play_accurate_seek"};

TEST_F(TarvoRun, PlayAndStopGoInTheirOrder)
{
    run_set_up([&](RMLibPlayHandle* h) {
        start_program(h);
        size_t m = mark();
        ASSERT_EQ(Play(h, 0x0F, DCCVideoPlayFwd), RM_OK);
        // The decoders are started and their outputs enabled before the demultiplexer task plays,
        // so its first data finds them ready. Swapping those steps could lose the start of the
        // stream.
        EXPECT_EQ(
            calls(m, kDeviceCalls),
            (Trace{"rmlibplay_process_play_accurate_seek 15", "rmlibplay_play_video_source 3", "DCCEnableDemuxOutput",
                   "DCCPlayMultipleAudioSource", "DCCEnableDemuxOutput", "RUASetProperty 4267 1", "DCCPlayDemuxTask"}));
        EXPECT_TRUE(tarvo_context(h)->video_is_playing);
        EXPECT_TRUE(tarvo_context(h)->audio_is_playing);

        // Video and audio outputs (one each), then every output of the demultiplexer.
        m = mark();
        // Stop ends the source of the data first and the decoders after it. Six flushes are
        // expected: one for video, one for audio, and four for the whole demultiplexer, whose
        // outputs are PAT, PMT, video and audio.
        ASSERT_EQ(Stop(h, 0x1F, DCCStopMode_LastFrame, true, true), RM_OK);
        EXPECT_EQ(calls(m, kDeviceCalls),
                  (Trace{"rmlibplay_statistics_reset", "rmlibplay_textsubtitles_flush", "RUASetProperty 4473 0",
                         "DCCStopDemuxTask", "rmlibplay_stop_video_source 1", "RUASetProperty 6197 1",
                         "DCCDisableDemuxOutput", "DCCFlushDemuxOutput", "DCCStopMultipleAudioSource",
                         "DCCDisableDemuxOutput", "rmlibplay_reset_accurate_seek", "DCCFlushDemuxOutput",
                         "DCCFlushDemuxOutput", "DCCFlushDemuxOutput", "DCCFlushDemuxOutput", "DCCFlushDemuxOutput"}));
        EXPECT_FALSE(tarvo_context(h)->video_is_playing);

        // Subpictures alone only flush subtitles.
        m = mark();
        ASSERT_EQ(Stop(h, 0x10, DCCStopMode_LastFrame, true, true), RM_OK);
        EXPECT_EQ(calls(m, kDeviceCalls), (Trace{"rmlibplay_statistics_reset", "rmlibplay_textsubtitles_flush"}));
    });
}

TEST_F(TarvoRun, CloseResourcesReleasesInOrder)
{
    // Declared outside because the resources are closed after the lambda has returned. The mark is
    // its last step, so the trace below holds nothing but the release.
    size_t m = 0;
    run_set_up([&](RMLibPlayHandle* h) {
        start_program(h);
        m = mark();
    });
    EXPECT_EQ(closeStatus_, RM_OK);
    // PID entries are closed before the outputs they feed, then sections and decoders, then the
    // STC and the demultiplexer task, and the DMA pool last. The four PID entries and outputs are
    // PAT (0), PMT (256), video (257) and audio (258); PAT and PMT also have a section entry each.
    EXPECT_EQ(calls(m, {"DCCStopDemuxTask", "DCCClose", "rmlibplay_demux_common_close", "rmlibplay_release"}),
              (Trace{"DCCStopDemuxTask",
                     "DCCClosePidEntry 0",
                     "DCCClosePidEntry 256",
                     "DCCClosePidEntry 257",
                     "DCCClosePidEntry 258",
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
                     "rmlibplay_release_dmapool"}));
}

TEST_F(TarvoRun, CloseResourcesGoesOnPastFailures)
{
    media_sdk_sim::fail("DCCClosePidEntry", RM_ERROR, 1);
    size_t m = 0;
    run_set_up([&](RMLibPlayHandle* h) {
        start_program(h);
        m = mark();
    });
    EXPECT_EQ(closeStatus_, RM_OK);  // an entry that fails to close is only noticed
    // The pool is released last, so finding it in the list proves that the failed PID entry did
    // not cut the release short.
    EXPECT_EQ(calls(m, {"rmlibplay_release"}),
              (Trace{"rmlibplay_release_stc", "rmlibplay_release_demux_task", "rmlibplay_release_dmapool"}));
}

TEST_F(TarvoRun, StopActionRefusesAudioAloneWhileVideoIsStopped)
{
    run_set_up([&](RMLibPlayHandle* h) {
        start_program(h);  // the first PMT's Init plays every device
        EXPECT_TRUE(tarvo_context(h)->video_is_playing);
        // Video (0x02) is stopped alone to reach the state in which a stop of audio (0x04) alone
        // is refused. The refusal comes before any of the device calls, hence the empty trace.
        ASSERT_EQ(Stop(h, 0x02, DCCStopMode_LastFrame, true, true), RM_OK);
        size_t m = mark();
        EXPECT_EQ(basic_action_stop(h, 0x04, DCCStopMode_LastFrame), RM_ERROR_INVALID_COMMAND);
        EXPECT_EQ(calls(m, kDeviceCalls), Trace{});
        EXPECT_EQ(basic_action_play(h, 0x0F, 0), RM_OK);
        EXPECT_EQ(basic_action_stop(h, 0x0F, DCCStopMode_LastFrame), RM_OK);
        EXPECT_TRUE(tarvo_context(h)->stopped);
        EXPECT_EQ(basic_action_play(h, 0x0F, 0), RM_OK);
        EXPECT_FALSE(tarvo_context(h)->stopped);

        media_sdk_sim::fail("DCCPlayDemuxTask", RM_ERROR, 1);
        // 0x08 selects the demultiplexer task alone, whose play call is the one set to fail.
        // Besides returning the error, the action asks for clean-up through ProcessActionGoto, the
        // same outcome as a Quit command.
        EXPECT_EQ(basic_action_play(h, 0x08, 0), RM_ERROR);
        EXPECT_EQ(tarvo_context(h)->ProcessActionGoto, static_cast<RMuint32>(RMProcess_key_goto_cleanup));
    });
}

TEST_F(TarvoRun, ProcessKeyOutcomes)
{
    run_set_up([&](RMLibPlayHandle* h) {
        // Cleared because the number of reports is checked at the end: three for the queued
        // commands, so the command handed over directly adds none.
        statuses_.clear();
        RMFPPlaybackCommand c = {};
        c.command = RMLibPlay_command_type_Init_With_No_Actions;
        EXPECT_EQ(process_key(h, &c, 0, 0), static_cast<RMuint32>(RMProcess_key_goto_none));

        struct Case {
            RMuint32 command;
            RMuint32 result;
            RMstatus status;
        } cases[] = {
            {RMFP_Playback_command_Quit, RMProcess_key_goto_cleanup, RM_OK},
            {RMFP_Playback_command_ReconfigureOutports, RMProcess_key_goto_none, RM_NOT_IMPLEMENTED},
            {9999, RMProcess_key_goto_none, RM_INVALID_COMMAND},
        };
        for (const Case& k : cases) {
            // Quit leaves its clean-up request behind in this field; without the reset it could
            // carry over into the next case.
            tarvo_context(h)->ProcessActionGoto = RMProcess_key_goto_none;
            c = {};
            c.command = k.command;
            ASSERT_EQ(RMFPSendCommand(handle_, &c), RM_OK);
            // With a null command process_key takes the next one from the queue. A command that is
            // unknown or not implemented is reported with its status, but the run goes on; of
            // these three, Quit alone leads to clean-up.
            EXPECT_EQ(process_key(h, nullptr, 0, 0), k.result) << k.command;
            ASSERT_FALSE(statuses_.empty());
            EXPECT_EQ(statuses_.back().lastCommand.command, k.command);
            EXPECT_EQ(statuses_.back().lastCommandStatus, k.status);
        }
        EXPECT_EQ(statuses_.size(), 3u);
        EXPECT_EQ(process_key(h, nullptr, 0, 0), static_cast<RMuint32>(RMProcess_key_goto_none));  // queue empty
    });
}

TEST_F(TarvoRun, MulticastSetUpAnnouncesCommandsAndAppliesDefaults)
{
    run_set_up([&](RMLibPlayHandle* h) {
        ASSERT_FALSE(commandMasks_.empty());
        EXPECT_EQ(commandMasks_.front(), 0x95C0003u);
        EXPECT_EQ(h->command_mask, 0x95C0003u);
        EXPECT_EQ(h->playback_options.dmapool_count, 32u);
        EXPECT_EQ(h->playback_options.dmapool_log2size, 15u);
        // The buffer size follows from the log2 size: 2 to the power of 15 is 32768 bytes, the
        // same amount that multicast_bytes_left starts with.
        EXPECT_EQ(RUAPoolBufferSize(h->pDMA), 32768u);
        EXPECT_EQ(h->video_options.fifo_size, 0x500000u);
        EXPECT_EQ(h->video_options.xfer_count, 1024u);
        EXPECT_EQ(h->audio_options.fifo_size, 0x100000u);
        EXPECT_EQ(h->audio_options.xfer_count, 1024u);
        EXPECT_EQ(h->demux_options.fifo_size, 0x100000u);
        EXPECT_EQ(h->demux_options.xfer_count, 32u);
        EXPECT_EQ(h->demux_options.pcr_disc, 10000);
        EXPECT_EQ(h->demux_options.wait_for_pcr_time_ms, 500);
        EXPECT_EQ(h->demux_options.pts_taken_as_pcr_offset_ms, 500);
        // 0x1FFF is the PID of null packets and cannot carry a stream, so here it means that no
        // PID is forced; the mask of forced PIDs is therefore 0.
        EXPECT_EQ(h->demux_options.video_pid, 0x1FFFu);
        EXPECT_EQ(h->demux_options.pcr_pid, 0x1FFFu);
        EXPECT_EQ(tarvo_demux_context(h)->forced_pids_mask, 0u);
        EXPECT_TRUE(h->playback_options.linear_mode);
        EXPECT_EQ(tarvo_demux_context(h)->bufferize, 1u);
        EXPECT_EQ(tarvo_context(h)->multicast_bytes_left, 32768);
        EXPECT_EQ(h->current_txt_page.magazine, 10u);
        // The demultiplexer plays, with only the PAT PID.
        EXPECT_TRUE(DCCDemuxTaskIsPlaying(static_cast<DCCDemuxTask*>(h->pDemuxSource->source)));
        ASSERT_NE(get_pid_profile_from_pid_type(h, RMFP_pid_type_pat), nullptr);
        EXPECT_EQ(get_pid_profile_from_pid_type(h, RMFP_pid_type_pmt), nullptr);
        RMDemuxTaskPcrDiscontinuity disc = {};
        EXPECT_TRUE(rm_module_property(DCCGetDemuxTaskModuleId(static_cast<DCCDemuxTask*>(h->pDemuxSource->source)),
                                       RMDemuxTaskPropertyID_PcrDiscontinuity, &disc, sizeof disc));
        // The threshold is pcr_disc on the 90 kHz clock of MPEG time stamps: 10000 ms * 90 =
        // 900000 ticks.
        EXPECT_EQ(disc.threshold, 900000u);
    });
}

TEST_F(TarvoRun, SetUpFailuresEndTheRun)
{
    struct Case {
        const char* what;
        std::function<void(RMFPOptions&)> options;
        RMstatus end;
        const char* notice;
    } cases[] = {
        {"forced video PID without codec", [](RMFPOptions& o) { o.demux.video_pid = 0x44; }, RM_ERROR,
         "Video codec missing for forced PID"},
        {"forced audio PID without codec",
         [](RMFPOptions& o) {
             o.demux.audio_pid = 0x45;
             o.audio.Codec = 0;
         },
         RM_ERROR, "Audio codec missing for forced PID"},
        {"no input", [](RMFPOptions& o) { o.demux.multicast_count = 0; }, RM_FATALINVALIDPOINTER,
         "pHandle->fileHandle"},
        {"unknown system type", [](RMFPOptions& o) { o.demux.system_type = 1; }, RM_ERROR, "Unsupported system type 1"},
    };
    for (const Case& c : cases) {
        // The options belong to the fixture and outlive a case. Without this, the forced video PID
        // of the first case would still be set in the second, and the video notice could come
        // instead of the audio one.
        RMFPInitOptions(&options_);
        options_.demux.system_type = RM_SYSTEM_MPEG2_TRANSPORT;
        options_.demux.multicast_count = 1;
        c.options(options_);
        RMstatus end = RM_OK;
        bool ok = true;
        std::string err;
        run([&](RMLibPlayHandle* h) {
            // A failing assert leaves just this lambda. ok then stays true, and the check after
            // the run reports the case.
            ASSERT_TRUE(tarvovideo_alloc_workspaces(h));
            tarvovideo_install_actions(h, &actions_);
            testing::internal::CaptureStderr();
            ok = tarvovideo_setup(h, &end);
            err = testing::internal::GetCapturedStderr();
            close_resources(h);
            tarvovideo_free_workspaces(h);
        });
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
        EXPECT_NE(err.find(c.notice), std::string::npos) << c.what << ": " << err;
    }
}

TEST_F(TarvoRun, ForcedPidsAreCreatedAndKeptAcrossProgramChanges)
{
    options_.demux.video_pid = 0x101;
    options_.video.vcodec = 1;
    options_.demux.pcr_pid = 0x101;
    run_set_up([&](RMLibPlayHandle* h) {
        // 0x44 is the video bit 0x4 together with the PCR bit 0x40.
        EXPECT_EQ(tarvo_demux_context(h)->forced_pids_mask, 0x44u);
        RMlibplay_pid_profile* v = get_pid_profile_from_pid_type(h, RMFP_pid_type_video);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->pid, 0x101);
        EXPECT_EQ(h->current_stream_id.video, 0x101);
        start_program(h);
        EXPECT_EQ(h->current_stream_id.video, 0x101);  // forced: not reset by the PMT
        EXPECT_EQ(h->current_stream_id.audio, 0x102);
    });
}

TEST_F(TarvoRun, FrameworkHandlePassesTheCheckAndGetCommandIsNeeded)
{
    run([&](RMLibPlayHandle* h) {
        EXPECT_TRUE(tarvovideo_check_handle(h));
        // The member is cleared in a copy, because the run still needs the framework's own handle
        // after this.
        RMLibPlayHandle copy = *h;
        copy.profile.get_command = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(tarvovideo_check_handle(&copy));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("got NULL pointer for pHandle->profile.get_command"), std::string::npos);
        EXPECT_NE(err.find("check handle failed"), std::string::npos);
    });
}

TEST(TarvoHandleCheck, FirstMissingMemberIsNamed)
{
    // The zeroed handle gets an RUA instance and a context, for which the address of any object
    // will do. The first member then found missing is rmlibplay_get_audio_decoder.
    RMLibPlayHandle h = {};
    RUA* rua = nullptr;
    ASSERT_EQ(RUACreateInstance(&rua, 0), RM_OK);
    int context = 0;
    h.pRUA = rua;
    h.callback_context = &context;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(tarvovideo_check_handle(&h));
    EXPECT_FALSE(tarvovideo_check_handle(nullptr));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("got NULL pointer for pHandle->profile.rmlibplay_get_audio_decoder"), std::string::npos);
    // The line break in the pattern matters: without it the longer notice about pHandle->profile
    // would match as well, and the missing notice for the null handle would go unseen.
    EXPECT_NE(err.find("got NULL pointer for pHandle\n"), std::string::npos);
    EXPECT_NE(err.find("check handle failed"), std::string::npos);
    RUADestroyInstance(rua);
}

}  // namespace
