// The video plug-in's playback actions, buffering end with STC
// compensation, metadata notices and PTS statistics.
#include <gtest/gtest.h>

#include "platform/media_sdk/demux_pts.h"
#include "tests/app/multi_media_app/tarvovideo_loop_fixture.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/ts_stream.h"

namespace {

using TarvoActions = TarvoLoopFixture;

// The fixture's input is linear, so it cannot be repositioned: types 26 and 27 succeed without
// doing anything and the other types tried are refused.
TEST_F(TarvoActions, SeekOnTheLinearInputRefusesAllButTheNoOps)
{
    struct Case {
        RMuint32 type;
        RMstatus status;
    } cases[] = {{26, RM_OK},    {27, RM_OK},    {28, RM_ERROR}, {29, RM_ERROR},
                 {30, RM_ERROR}, {31, RM_ERROR}, {99, RM_ERROR}};
    for (auto& c : cases) {
        // Both counters start non-zero so that the zero sum below proves they were cleared, which
        // happens even when the seek is refused.
        tc_->LastDemuxedAPTS = tc_->LastDemuxedVPTS = 77;
        EXPECT_EQ(basic_action_seek(&h_, c.type, 1000, 0), c.status) << c.type;
        // A refused seek must not end the playback, so no jump to clean-up is requested.
        EXPECT_EQ(tc_->ProcessActionGoto, static_cast<RMuint32>(RMProcess_key_goto_none)) << c.type;
        EXPECT_EQ(tc_->LastDemuxedAPTS + tc_->LastDemuxedVPTS, 0) << c.type;
    }
    // rfind with position 0 tests for a prefix: no SDK seek of either kind may have been reached.
    for (auto& e : media_sdk_sim::trace()) EXPECT_NE(e.rfind("rmlibplay_demux_common_seek", 0), 0u) << e;
}

TEST_F(TarvoActions, SeekOnAFileFailsTheActionUnlessOutOfRange)
{
    // Leaving linear mode makes the action hand the seek to the SDK, where the faults below are
    // injected.
    h_.playback_options.linear_mode = 0;
    struct Case {
        RMuint32 type;
        RMstatus fault;
        RMstatus status;
        bool cleanup;
    } cases[] = {
        {28, RM_PARAMETER_OUT_OF_RANGE, RM_PARAMETER_OUT_OF_RANGE, false},
        {29, RM_ERROR, RM_ERROR, true},
        {30, RM_PARAMETER_OUT_OF_RANGE, RM_PARAMETER_OUT_OF_RANGE, true},
        {31, RM_PARAMETER_OUT_OF_RANGE, RM_PARAMETER_OUT_OF_RANGE, false},
        {26, RM_ERROR, RM_ERROR, false},
    };
    for (auto& c : cases) {
        // A case that asked for clean-up would otherwise leave its request for the next one.
        tc_->ProcessActionGoto = RMProcess_key_goto_none;
        // Type 26 goes through its own SDK function, so the fault has to be placed there to be
        // met.
        media_sdk_sim::fail(c.type == 26 ? "rmlibplay_demux_common_seek_in_file_to_last_decoded_unit"
                                         : "rmlibplay_demux_common_seek_in_file",
                            c.fault);
        EXPECT_EQ(basic_action_seek(&h_, c.type, 50, 0), c.status) << c.type;
        EXPECT_EQ(tc_->ProcessActionGoto == RMProcess_key_goto_cleanup, c.cleanup) << c.type;
    }
}

TEST_F(TarvoActions, SpeedChangesOnlyWithoutStcCompensation)
{
    // With compensation on, the action reports success but stores no speed, so RM_OK alone does
    // not mean that the speed changed.
    EXPECT_EQ(basic_action_set_stc_speed(&h_, 2, 1), RM_OK);  // compensation on: nothing
    EXPECT_EQ(tc_->speed.N, 0);

    h_.playback_options.stc_compensation = 0;
    struct Case {
        RMint32 N;
        RMuint32 M;
        bool waitStays;
    } cases[] = {{2, 1, true}, {201, 100, false}, {1, 2, true}, {49, 100, false}, {0, 1, false}, {-1, 1, false}};
    // Speeds from one half to double, both included, keep wait_for_eos; 201/100 and 49/100 fall
    // just outside and clear it.
    for (auto& c : cases) {
        // Set again for each case, since an earlier one may have cleared it.
        dc_->wait_for_eos = 1;
        RMstatus st = basic_action_set_stc_speed(&h_, c.N, c.M);
        if (c.N <= 0) {  // the clock refuses: the action fails
            EXPECT_NE(st, RM_OK);
            EXPECT_EQ(tc_->ProcessActionGoto, static_cast<RMuint32>(RMProcess_key_goto_cleanup));
            tc_->ProcessActionGoto = RMProcess_key_goto_none;
            continue;
        }
        EXPECT_EQ(st, RM_OK);
        EXPECT_EQ(tc_->speed.N, c.N);
        EXPECT_EQ(static_cast<bool>(dc_->wait_for_eos), c.waitStays) << c.N << "/" << c.M;
    }
}

TEST_F(TarvoActions, PauseStopsAtTheFirstFailingDevice)
{
    // Each source points at itself merely to have a non-null pointer; no real device is opened.
    RMLibPlaySource video = {&video, {}}, audio = {&audio, {}};
    h_.pVideoSource = &video;
    h_.pMultipleAudioSource = &audio;
    EXPECT_EQ(basic_action_pause(&h_, 15), RM_OK);
    EXPECT_TRUE(tc_->stopped);
    // The trace is copied and filtered to the pause calls, because their order matters: the demux
    // stops first, then video, then audio.
    auto tr = media_sdk_sim::trace();
    std::vector<std::string> order;
    for (auto& e : tr) {
        if (e.rfind("DCCPause", 0) == 0) order.push_back(e);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"DCCPauseDemuxTask", "DCCPauseVideoSource", "DCCPauseMultipleAudioSource"}));

    // Both the flag and the trace still hold the result of the successful pause and would hide
    // what the failing one does.
    tc_->stopped = 0;
    media_sdk_sim::reset();
    media_sdk_sim::fail("DCCPauseVideoSource", RM_ERROR);
    EXPECT_EQ(basic_action_pause(&h_, 15), RM_ERROR);
    EXPECT_FALSE(tc_->stopped);
    EXPECT_EQ(tc_->ProcessActionGoto, static_cast<RMuint32>(RMProcess_key_goto_cleanup));
    // The video failure returns at once: audio is not paused, stopped stays false and the playback
    // goes to clean-up. The demux pause came earlier and is not checked here.
    EXPECT_EQ(media_sdk_sim::trace_count("DCCPauseMultipleAudioSource"), 0);
}

// The values go through unscaled, sign included, with 1000 as the time scale, so 120 means
// 120/1000 s.
TEST_F(TarvoActions, DelayGoesToBothOutputsInMilliseconds)
{
    EXPECT_EQ(basic_action_apply_delay_to_outputs(&h_, 120, -40), RM_OK);
    EXPECT_EQ(media_sdk_sim::trace_count("DCCSTCSetVideoOffset 120 1000"), 1);
    EXPECT_EQ(media_sdk_sim::trace_count("DCCSTCSetAudioOffset -40 1000"), 1);
    // Video is set first, so its failure also keeps the audio offset from being sent.
    media_sdk_sim::fail("DCCSTCSetVideoOffset", RM_ERROR);
    EXPECT_EQ(basic_action_apply_delay_to_outputs(&h_, 1, 2), RM_ERROR);
    EXPECT_EQ(media_sdk_sim::trace_count("DCCSTCSetAudioOffset 2 1000"), 0);
}

TEST_F(TarvoActions, BufferizeOnMulticastLeavesAtOnceAndStartsTheCompensation)
{
    // On a multicast this one call goes through the whole stage: it enters the buffering, leaves
    // it, reports 100 % and starts the play.
    EXPECT_EQ(basic_action_bufferize(&h_, RMLibPlay_basic_action_parameter_buffering_type_play), RM_OK);
    EXPECT_FALSE(dc_->bufferize);
    EXPECT_EQ(progress_, (std::vector<RMint64>{100}));  // no 0 % notice
    EXPECT_EQ(starts_, 1);
    EXPECT_EQ(metadata_.size(), 1u);
    EXPECT_TRUE(dc_->metadata_notified);
    // The request for stream properties is used up by the one metadata notice counted above.
    EXPECT_FALSE(h_.notify_streams_properties);
    DCCVCXOStcCompState comp = {};
    // The running compensation must watch both decoders, video first and then audio, and the demux
    // that feeds them.
    ASSERT_EQ(DCCVCXOStcCompGetState(stc_, &comp), RM_OK);
    EXPECT_TRUE(comp.running);
    EXPECT_EQ(comp.parameters.StartDelayMs, 1000u);
    EXPECT_EQ(comp.parameters.BoostTimeMs, 500u);
    EXPECT_EQ(comp.parameters.BoostFifoLowLevel, 5u);
    EXPECT_FALSE(comp.parameters.BoostEnabled);
    EXPECT_EQ(comp.parameters.NbDecoderModuleId, 2u);
    EXPECT_EQ(comp.parameters.DecoderModuleId[0], dc_->video_module_ID);
    EXPECT_EQ(comp.parameters.DecoderModuleId[1], dc_->audio_module_ID[0]);
    EXPECT_EQ(comp.parameters.pDemuxSource, h_.pDemuxSource);
    // Out of the stage: nothing more.
    EXPECT_EQ(leave_buffering_stage(&h_, 1), RM_OK);
    EXPECT_EQ(progress_.size(), 1u);
    // The compensation was left running by the bufferize, so the test stops it itself.
    DCCVCXOStcCompStop(stc_);
}

TEST_F(TarvoActions, FileStaysInTheBufferingUntilADecoderFifoHoldsData)
{
    TempBoardRoot root;
    // One byte is enough: the file only has to open, and the data for the decoder is sent by hand
    // further down.
    root.write("/f.ts", "x");
    h_.file = RMOpenFile(root.at("/f.ts").c_str(), RM_FILE_OPEN_READ);
    ASSERT_NE(h_.file, nullptr);
    // No multicast group and no linear mode: these two settings take the input out of the live
    // case, in which buffering ends at once.
    h_.demux_options.multicast_count = 0;
    h_.playback_options.linear_mode = 0;
    h_.command_mask = 0x39F | 0x3C20;
    stream_pids();
    EXPECT_EQ(basic_action_bufferize(&h_, RMLibPlay_basic_action_parameter_buffering_type_play), RM_OK);
    EXPECT_TRUE(tc_->wait_new_picture);  // I-frame play waits for the first new picture
    // Bits 10 and 11 alone are deferred; both are set in the command mask given above.
    EXPECT_EQ(h_.deferredCommandsMask, 0xC00u);
    // RM_OK does not say that the stage was left. While no decoder FIFO holds data the call
    // changes nothing, and the caller has to look at bufferize and try again.
    EXPECT_EQ(leave_buffering_stage(&h_, 0), RM_OK);
    EXPECT_TRUE(dc_->bufferize);
    // Unlike the multicast case, a file reports 0 % on entry, because the wait can last.
    EXPECT_EQ(progress_, (std::vector<RMint64>{0}));

    // A single video packet puts data into a decoder FIFO, which is all the next call needs to end
    // the stage.
    std::vector<uint8_t> pes = ts_test::video_pes_packet(256);
    DCCDemuxTaskSendData(static_cast<DCCDemuxTask*>(h_.pDemuxSource->source), pes.data(),
                         static_cast<RMuint32>(pes.size()));
    EXPECT_EQ(leave_buffering_stage(&h_, 0), RM_OK);
    EXPECT_FALSE(dc_->bufferize);
    EXPECT_EQ(progress_, (std::vector<RMint64>{0, 100}));
    EXPECT_EQ(starts_, 1);
    DCCVCXOStcCompStop(stc_);
    RMCloseFile(h_.file);
    // Cleared after the close so that the handle is not left pointing at a closed file.
    h_.file = nullptr;
}

TEST_F(TarvoActions, SpiRecordingEndsTheBufferingWithTheCommandAlone)
{
    TempBoardRoot root;
    h_.demux_options.multicast_count = 0;
    h_.demux_options.spi = 1;
    h_.demux_options.save_input_file_handle = RMOpenFile(root.at("/rec.ts").c_str(), RM_FILE_OPEN_WRITE);
    ASSERT_NE(h_.demux_options.save_input_file_handle, nullptr);
    // The stage is entered by hand, without basic_action_bufferize, so the counts below come from
    // leaving it alone.
    dc_->bufferize = 1;
    // This flag and the pause are both set to show that the recording path skips them: the flag is
    // still set afterwards and no accurate seek is made.
    h_.notify_streams_properties = 1;
    h_.pause_after_buffering = 1;
    EXPECT_EQ(leave_buffering_stage(&h_, 0), RM_OK);
    EXPECT_FALSE(dc_->bufferize);
    EXPECT_EQ(progress_, (std::vector<RMint64>{100}));
    EXPECT_EQ(starts_, 1);
    EXPECT_EQ(media_sdk_sim::trace_count("rmlibplay_process_command 10056"), 1);
    EXPECT_TRUE(h_.notify_streams_properties);
    EXPECT_EQ(media_sdk_sim::trace_count("rmlibplay_process_play_accurate_seek 0"), 0);
    DCCVCXOStcCompState comp = {};
    // Either answer will do: no state to read, or a state that is not running.
    EXPECT_FALSE(DCCVCXOStcCompGetState(stc_, &comp) == RM_OK && comp.running);
    RMCloseFile(h_.demux_options.save_input_file_handle);

    // Without the recording, a pause after the buffering plays no device.
    h_.demux_options.save_input_file_handle = nullptr;
    dc_->bufferize = 1;
    // The same call without the recording handle takes the usual path: it honours the pause, uses
    // up the properties request and needs its compensation stopped at the end.
    EXPECT_EQ(leave_buffering_stage(&h_, 0), RM_OK);
    EXPECT_EQ(media_sdk_sim::trace_count("rmlibplay_process_play_accurate_seek 0"), 1);
    EXPECT_FALSE(h_.notify_streams_properties);
    DCCVCXOStcCompStop(stc_);
}

TEST_F(TarvoActions, IFramePlayOverTheLiteIndexSetsThePcrDiscontinuity)
{
    // With compensation on, the speed action would return before it reached the lite index code.
    h_.playback_options.stc_compensation = 0;
    h_.playback_options.liteindex_trickfactor = 3;
    struct Case {
        bool liteIndex, forward, backward;
        RMint32 N;
        RMuint32 M;
        const char* property;  // null: none set
    } cases[] = {
        {true, true, false, 4, 1, "RUASetProperty 4474 10800"},  // 900 x 3 x 4
        {true, false, true, 8, 3, "RUASetProperty 4474 5400"},   // 8/3 taken as 2
        {true, false, false, 4, 1, nullptr},                     // normal play
        {false, true, false, 4, 1, nullptr},                     // no lite index
    };
    for (const Case& c : cases) {
        // Clears the trace so that each case counts only its own property calls; the options in h_
        // are set anew below.
        media_sdk_sim::reset();
        h_.playback_options.liteindex_enable = c.liteIndex;
        dc_->iframe_forward = c.forward;
        dc_->iframe_backward = c.backward;
        EXPECT_EQ(basic_action_set_stc_speed(&h_, c.N, c.M), RM_OK) << c.N << "/" << c.M;
        int set = 0;
        // Counts writes of property 4474 with whatever value, so a wrong value or a second write
        // fails as well as a missing one.
        for (const std::string& e : media_sdk_sim::trace()) set += e.rfind("RUASetProperty 4474", 0) == 0;
        EXPECT_EQ(set, c.property != nullptr ? 1 : 0) << c.N << "/" << c.M;
        if (c.property != nullptr) EXPECT_EQ(media_sdk_sim::trace_count(c.property), 1);
    }
}

// The count goes back to 55 whatever was left of it, here 3, and the stream analysis is switched
// on again.
TEST_F(TarvoActions, DebugActionRestartsTheAnalysis)
{
    dc_->analyze = 3;
    EXPECT_EQ(basic_action_debug(&h_, 0, 0), RM_OK);
    EXPECT_EQ(dc_->analyze, 55u);
    EXPECT_TRUE(tc_->analyze_stream);
}

TEST_F(TarvoActions, FailedCompensationStartFailsTheBufferize)
{
    // On a multicast the bufferize starts the compensation itself, so this error comes back
    // through it and sends the playback to clean-up.
    media_sdk_sim::fail("DCCVCXOStcCompStart", RM_ERROR);
    EXPECT_EQ(basic_action_bufferize(&h_, RMLibPlay_basic_action_parameter_buffering_type_play), RM_ERROR);
    EXPECT_EQ(tc_->ProcessActionGoto, static_cast<RMuint32>(RMProcess_key_goto_cleanup));
}

TEST_F(TarvoActions, MetadataNoticesAlternateWithRecoveries)
{
    // A notice sets tc_->flag and the next call takes the recovery path and clears it. Tests that
    // need a notice from every call therefore zero the flag first.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(notify_metadata(&h_), RM_OK);
    EXPECT_EQ(metadata_.size(), 3u);  // notice, recovery, notice, recovery, notice
    EXPECT_EQ(tc_->flag, 1u);
}

TEST_F(TarvoActions, MetadataWalksTheStreamsOfThePmtOnly)
{
    DCCPMTInfoType& pmt = tc_->pmt_info;
    // The framework's stream information: one stream sent with priority.
    RMLibPlayStreamEntry priority = {};
    priority.PID = 0x1FF;
    priority.TSPriority = 2;
    RMLibPlayStreamInfo info = {};
    info.AudioStreamCount = 1;
    info.pAudio = &priority;
    h_.pStreamInfo = &info;
    struct Case {
        RMuint32 count;
        int audioStreams;
        RMuint32 audio;  // from the PMT, then one priority entry while fewer than 16
        RMuint32 video;
    } cases[] = {{2, 2, 1 + 1, 1}, {20, 20, 16, 1}, {0, 5, 0 + 1, 0}};
    for (auto& c : cases) {
        memset(&pmt, 0, sizeof pmt);
        // In the MPEG-2 systems standard, type 0x02 is MPEG-2 video and 0x04 is MPEG-2 audio.
        pmt.stream[0].stream_type = 0x02;
        pmt.stream[0].elementary_pid = 0x100;
        for (int i = 1; i <= c.audioStreams; ++i) {
            pmt.stream[i].stream_type = 0x04;
            pmt.stream[i].elementary_pid = static_cast<RMuint16>(0x100 + i);
            memcpy(pmt.stream[i].stream_lang, "eng", 4);
        }
        pmt.count = c.count;
        metadata_.clear();
        // Otherwise the second case would be taken as a recovery and send no notice.
        tc_->flag = 0;
        ASSERT_EQ(notify_metadata(&h_), RM_OK);
        ASSERT_EQ(metadata_.size(), 1u);
        EXPECT_EQ(metadata_[0].AudioStreamCount, c.audio) << c.count;
        EXPECT_EQ(metadata_[0].VideoStreamCount, c.video) << c.count;
        if (c.video == 1) {
            EXPECT_EQ(metadata_[0].Video[0].id, 0x100);
            EXPECT_STREQ(metadata_[0].Video[0].codec, "MPEG2");
        }
        // With count 0 the first audio entry is the priority one, which has no language from the
        // PMT.
        if (c.count > 1) {
            EXPECT_STREQ(metadata_[0].Audio[0].language, "eng");
        }
        // The index is valid because each case expects at least one audio entry.
        const RMFPStreamInfo& last = metadata_[0].Audio[c.audio - 1];
        if (c.audio < 16) {
            // PID 0x1FF with 0x40000000 added for the priority entry, which keeps it apart from a
            // plain PID.
            EXPECT_EQ(last.id, 0x400001FF) << c.count;
            EXPECT_STREQ(last.pDescription, "PID : 511 - TS Priority 2 ");
        } else {
            // The sixteenth audio stream of the PMT, 0x100 + 16, took the last place.
            EXPECT_EQ(last.id, 0x110) << c.count;
        }
    }
    // It points at a local of this test, so it must not outlive the body.
    h_.pStreamInfo = nullptr;
    for (auto*& text : tc_->metaData) {
        // These texts are heap memory; setting each pointer to null keeps a later free from
        // releasing it twice.
        free(text);
        text = nullptr;
    }
}

TEST_F(TarvoActions, MetadataListsUpTo24DvbSubtitlesNamedByTheirCodec)
{
    DCCPMTInfoType& pmt = tc_->pmt_info;
    memset(&pmt, 0, sizeof pmt);
    const RMuint8 dvbSubs[] = {0x59, 8, 'e', 'n', 'g', 0x10, 0, 1, 0, 1};
    // More streams than the 24 subtitle places, so the limit itself is tested.
    pmt.count = 30;
    for (RMuint32 i = 0; i < pmt.count; ++i) {
        DCCPMTStreamInfo& st = pmt.stream[i];
        // Type 0x06 means private data and says nothing about subtitles; what they are has to come
        // from the descriptor bytes copied below.
        st.stream_type = 0x06;
        st.elementary_pid = static_cast<RMuint16>(0x200 + i);
        memcpy(st.stream_descriptor_buffer, dvbSubs, sizeof dvbSubs);
        st.stream_descriptor_buffer_size = sizeof dvbSubs;
    }
    ASSERT_EQ(notify_metadata(&h_), RM_OK);
    ASSERT_EQ(metadata_.size(), 1u);
    const RMFPStreamMetadata& md = metadata_[0];
    EXPECT_EQ(md.MetadataType, static_cast<RMuint32>(RMFPStreamMetadataType_None));
    ASSERT_EQ(md.SubtitlesStreamCount, 24u);
    // The streams keep their PMT order, so the last place holds the twenty-fourth stream and the
    // remaining six are left out.
    EXPECT_EQ(md.Subtitles[23].id, 0x200 + 23);
    EXPECT_EQ(md.Subtitles[23].Type, static_cast<RMuint32>(RMFPSubs_Embedded_dvb));
    ASSERT_NE(md.Subtitles[23].pDescription, nullptr);
    EXPECT_STREQ(md.Subtitles[23].pDescription, "DVB subtitles");
}

TEST_F(TarvoActions, MetadataOfAProgramStreamComesFromTheStreamInformation)
{
    h_.demux_options.system_type = 4757;  // DVD system
    // The ids now playing, for video, audio and subtitles. They are what gets listed where the
    // stream information has no entries.
    h_.current_stream_id = {0xE0, 0xC0, 0x21};
    RMLibPlayStreamEntry audio[2] = {}, data[1] = {};
    audio[0].StreamID = 0xC0;
    audio[1].StreamID = 0xBD80;
    data[0].SubID = 0x20;
    RMLibPlayStreamInfo info = {};
    struct Case {
        RMuint32 audioCount, dataCount;
        // In the first case the lists win, so subtitle 0x20 appears and the current 0x21 does not.
        // In the second both lists are empty, and the current 0xC0 and 0x21 take their place.
        std::vector<RMint32> audio, subtitles;
    } cases[] = {{2, 1, {0xC0, 0xBD80}, {0x20}}, {0, 0, {0xC0}, {0x21}}};
    for (const Case& c : cases) {
        info = {0, nullptr, c.audioCount, audio, c.dataCount, data};
        h_.pStreamInfo = &info;
        metadata_.clear();
        tc_->flag = 0;
        ASSERT_EQ(notify_metadata(&h_), RM_OK);
        ASSERT_EQ(metadata_.size(), 1u);
        const RMFPStreamMetadata& md = metadata_[0];
        ASSERT_EQ(md.VideoStreamCount, 1u);
        // The video id is the current one in both cases, since info carries no video entries.
        EXPECT_EQ(md.Video[0].id, 0xE0);
        std::vector<RMint32> ids, subs;
        for (RMuint32 i = 0; i < md.AudioStreamCount; ++i) ids.push_back(md.Audio[i].id);
        for (RMuint32 i = 0; i < md.SubtitlesStreamCount; ++i) {
            subs.push_back(md.Subtitles[i].id);
            EXPECT_EQ(md.Subtitles[i].Type, static_cast<RMuint32>(RMFPSubs_Embedded_dvd));
        }
        EXPECT_EQ(ids, c.audio) << c.audioCount;
        EXPECT_EQ(subs, c.subtitles) << c.dataCount;
    }
    h_.pStreamInfo = nullptr;
}

// The callback has to be a plain function pointer, so its lambda cannot capture and needs a global
// to store the mask in.
RMuint32 g_mask = 0;

TEST_F(TarvoActions, NotifyActionFlags)
{
    h_.command_mask = 0x95C0003;
    h_.profile.notify_available_commands = [](void*, RMuint32 m) {
        g_mask = m;
        return RM_OK;
    };
    // Value 2 sends only the command mask, unchanged, and value 1 adds one metadata notice;
    // checking metadata_ in between keeps the two apart.
    EXPECT_EQ(basic_action_notify(&h_, 2), RM_OK);
    EXPECT_EQ(g_mask, 0x95C0003u);
    EXPECT_TRUE(metadata_.empty());
    EXPECT_EQ(basic_action_notify(&h_, 1), RM_OK);
    EXPECT_EQ(metadata_.size(), 1u);
}

// The decoder outputs of PIDs 256 (video) and 257 (audio) fed with a real stream.
class TarvoPts : public TarvoLoopFixture {
   protected:
    void feed_stream()
    {
        stream_pids();
        // With stream_ cleared the PIDs and outputs exist but carry no data, which is the case of
        // a programme whose audio has not arrived.
        if (!stream_) return;
        // A failed ASSERT in a helper leaves only the helper; the test that called it runs on.
        ASSERT_TRUE(ts_test::make_stream(root_.path(), 2));
        std::string ts = ts_test::read_file(root_.path() + "/test.ts");
        DCCDemuxTaskSendData(static_cast<DCCDemuxTask*>(h_.pDemuxSource->source),
                             reinterpret_cast<const RMuint8*>(ts.data()), static_cast<RMuint32>(ts.size()));
    }
    DCCDemuxOutput* output(RMuint32 type)
    {
        // The lookup result is used unchecked, so call this only after feed_stream has set the
        // PIDs.
        return find_output_handle_from_pid_type(&h_, type, RMlibplay_output_type_decoder)->handle[0];
    }
    TempBoardRoot root_;
    bool stream_ = true;
};

TEST_F(TarvoPts, NewPtsNoticesTheBytesSinceTheLastChange)
{
    feed_stream();
    DCCDemuxOutput* video = output(RMFP_pid_type_video);
    RMuint64 pts45 = 0;
    RMuint32 bytes = 0;
    ASSERT_EQ(DCCShowDemuxLastOutputPTS(video, &pts45, &bytes), RM_OK);
    // A stored PTS of 0 stands for none seen yet, so the stream's own value must differ from it
    // for the checks below to mean anything.
    ASSERT_GT(pts45, 0u);
    RMint64 last = 0;
    RMuint32 lastBytes = 0;
    EXPECT_EQ(notify_new_pts(&h_, video, &last, &lastBytes, RMLibPlay_device_video), RM_OK);
    EXPECT_EQ(last, static_cast<RMint64>(pts45));  // the first PTS gives no notice
    RMLibPlayDeviceStatistics stats = {};
    rmlibplay_statistics_get(&h_, RMLibPlay_device_video, &stats);
    EXPECT_EQ(stats.notices, 0u);

    // Any non-zero value other than the stream's PTS makes the next call see a change.
    last = 1;
    lastBytes = 1000;
    EXPECT_EQ(notify_new_pts(&h_, video, &last, &lastBytes, RMLibPlay_device_video), RM_OK);
    // The call before stored the new PTS, so this one finds nothing to report and the count of
    // notices stays at one.
    EXPECT_EQ(notify_new_pts(&h_, video, &last, &lastBytes, RMLibPlay_device_video), RM_OK);  // unchanged
    rmlibplay_statistics_get(&h_, RMLibPlay_device_video, &stats);
    EXPECT_EQ(stats.notices, 1u);
    // Only the bytes since the stored count of 1000 are reported, not the total.
    EXPECT_EQ(stats.bytes, bytes - 1000u);
    // The demux counts at 45 kHz and the statistics at 90 kHz, hence the doubling.
    EXPECT_EQ(stats.lastTimeStamp, pts45 * 2);
    EXPECT_EQ(lastBytes, bytes);
    EXPECT_EQ(notify_new_pts(&h_, nullptr, &last, &lastBytes, RMLibPlay_device_video), RM_ERROR);
}

TEST_F(TarvoPts, PlaybackTimerFollowsTheDisplayedPicture)
{
    RMuint32 surface = dc_->video_module_ID;
    RMuint64 shown = 0;
    EXPECT_EQ(RUAExchangeProperty(rua_, DisplayBlock, RMDisplayBlockPropertyID_SurfaceCurrentDisplayPTS, &surface,
                                  sizeof surface, &shown, sizeof shown),
              RM_PENDING);  // no picture yet
    dc_->resync_timer = 1;
    ASSERT_TRUE(tarvovideo_supervision_pass(&h_));  // pending: tried again later
    // The flag stays set as long as no picture is shown, which is how the next pass knows to try
    // again.
    EXPECT_TRUE(dc_->resync_timer);

    feed_stream();
    RMuint64 pts45 = 0;
    RMuint32 bytes = 0;
    ASSERT_EQ(DCCShowDemuxLastOutputPTS(output(RMFP_pid_type_video), &pts45, &bytes), RM_OK);
    ASSERT_EQ(RUAExchangeProperty(rua_, DisplayBlock, RMDisplayBlockPropertyID_SurfaceCurrentDisplayPTS, &surface,
                                  sizeof surface, &shown, sizeof shown),
              RM_OK);
    EXPECT_EQ(shown, pts45);
    dc_->first_pts = 90000;  // 1 s
    ASSERT_TRUE(tarvovideo_supervision_pass(&h_));
    EXPECT_FALSE(dc_->resync_timer);
    // Both terms are in 90 kHz ticks and 90 of them make a millisecond. A pts45 of 67500 would
    // give (135000 - 90000) / 90 = 500 ms.
    EXPECT_EQ(h_.playback_timer_ms, (pts45 * 2 - 90000) / 90);
    // One flush over both passes: the pending pass did not touch the text subtitles.
    EXPECT_EQ(media_sdk_sim::trace_count("rmlibplay_textsubtitles_flush"), 1);
}

// Runs 3000 supervision passes; the "recover audio" lines.
int audio_recoveries(TarvoPts* t)
{
    testing::internal::CaptureStdout();
    // EXPECT is used because ASSERT cannot return from a function that yields a value.
    for (int i = 0; i < 3000; ++i) EXPECT_TRUE(tarvovideo_supervision_pass(&t->h_));
    return TarvoLoopFixture::count_lines(testing::internal::GetCapturedStdout(), "recover audio");
}

TEST_F(TarvoPts, AudioRecoversAfter3000LostReadsOnceAudioWasDemuxed)
{
    feed_stream();
    dc_->first_pts_set = 1;
    // As many faults as passes, so the recovery comes on the last failing read and the extra pass
    // below reads normally again.
    media_sdk_sim::fail("DCCShowDemuxOutputPTS", RM_ERROR, 3000);
    EXPECT_EQ(audio_recoveries(this), 1);
    // The recovery also restarts the count of lost reads, so another would need a full new run of
    // failures.
    EXPECT_EQ(audLostCounter, 0u);
    EXPECT_EQ(tc_->LastDemuxedAPTS, 0);  // the audio Stop clears the PTS counters
    ASSERT_TRUE(tarvovideo_supervision_pass(&h_));
    EXPECT_NE(tc_->LastDemuxedAPTS, 0);  // and the next pass reads the output's PTS again
}

TEST_F(TarvoPts, NoAudioRecoveryBeforeAnyAudioWasDemuxed)
{
    // Must be cleared before feed_stream, which then sets up the outputs but sends nothing.
    stream_ = false;
    feed_stream();
    dc_->first_pts_set = 1;
    EXPECT_EQ(audio_recoveries(this), 0);
    // The same 3000 passes reach the limit, but without demuxed audio nothing is recovered and the
    // count is not reset.
    EXPECT_EQ(audLostCounter, 3000u);  // and it keeps counting
}

}  // namespace
