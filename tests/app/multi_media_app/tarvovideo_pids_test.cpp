// The video plug-in's PID table, output tables and query.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/multi_media_app/tarvovideo_fixture.h"

namespace {

using PidTable = TarvoVideoFixture;

// The steps build on one another: the row counts include what earlier steps left, so no step can
// be moved or dropped alone. A row is one pair of type and PID, while the SDK entry behind it
// belongs to the PID and can serve several rows.
TEST_F(PidTable, DuplicatesSharedEntriesAndTheTableLimit)
{
    // Same PID and type twice: one entry, one SDK entry.
    RMlibplay_pid_profile video = pid(RMFP_pid_type_video, 256);
    ASSERT_EQ(create_pid(&h_, &video, false), RM_OK);
    ASSERT_EQ(create_pid(&h_, &video, false), RM_OK);
    EXPECT_EQ(used_pids(), 1);
    // The same PID as PCR shares the SDK entry.
    RMlibplay_pid_profile pcr = pid(RMFP_pid_type_pcr, 256);
    ASSERT_EQ(create_pid(&h_, &pcr, false), RM_OK);
    EXPECT_EQ(used_pids(), 2);
    EXPECT_EQ(tc_->pid_handle_list[0].handle, tc_->pid_handle_list[1].handle);
    EXPECT_EQ(media_sdk_sim::trace_count("DCCOpenPidEntry 256"), 1);
    // Deleting one keeps the SDK entry open, deleting the other closes it.
    ASSERT_EQ(delete_pids(&h_, get_pid_mask_from_type(RMFP_pid_type_pcr)), RM_OK);
    // The video row still uses PID 256, so removing the PCR row must not close the shared entry.
    // The close comes with the last row that holds the handle.
    EXPECT_EQ(media_sdk_sim::trace_count("DCCClosePidEntry 256"), 0);
    EXPECT_EQ(used_pids(), 1);
    ASSERT_EQ(delete_pids(&h_, 0x4), RM_OK);
    EXPECT_EQ(media_sdk_sim::trace_count("DCCClosePidEntry 256"), 1);
    EXPECT_EQ(used_pids(), 0);

    // 128 entries fit, the 129th fails with its notice.
    for (RMuint16 i = 0; i < 128; ++i) {
        // The PIDs run from 0x100 to 0x17F without a repeat, since a repeated one would reuse its
        // row and the table would not fill up. The first row alone is forced.
        RMlibplay_pid_profile p = pid(RMFP_pid_type_audio, static_cast<RMuint16>(0x100 + i));
        ASSERT_EQ(create_pid(&h_, &p, i == 0), RM_OK);
    }
    RMlibplay_pid_profile extra = pid(RMFP_pid_type_audio, 0x1000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(create_pid(&h_, &extra, false), RM_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("create_pid : not more PID table entry available"),
              std::string::npos);
    // Deleting everything leaves the forced entry.
    ASSERT_EQ(delete_pids(&h_, 0xFFFFFFFF), RM_OK);
    EXPECT_EQ(used_pids(), 1);
    EXPECT_TRUE(tc_->pid_handle_list[0].forced_by_command_line);
}

// An audio PID gets a row of its own, but there is one PMT row and a new PMT PID rewrites it in
// place. Outputs connected to the row must survive that.
TEST_F(PidTable, SecondPmtRetargetsTheOneEntry)
{
    RMlibplay_pid_profile pmt = pid(RMFP_pid_type_pmt, 4096);
    ASSERT_EQ(create_pid(&h_, &pmt, false), RM_OK);
    ASSERT_EQ(tc_->position_of_pmt_pid_in_pid_handle_list, 0u);
    // The output is connected before the PID changes, so that comparing its pointer afterwards
    // shows the connection was kept.
    ASSERT_EQ(manage_pids_outputs(&h_, 0x2, nullptr, 0), RM_OK);
    RMlibplay_pid_output_handle* out = tc_->pid_handle_list[0].output_handle_list[0];
    ASSERT_NE(out, nullptr);
    pmt.pid = 4097;
    ASSERT_EQ(create_pid(&h_, &pmt, false), RM_OK);
    EXPECT_EQ(used_pids(), 1);
    EXPECT_EQ(tc_->pid_handle_list[0].profile.pid, 4097);
    EXPECT_EQ(tc_->pid_handle_list[0].output_handle_list[0], out);
    EXPECT_EQ(media_sdk_sim::trace_count("DCCSetPidEntry 4097"), 1);
    // A failed retarget returns its status and keeps the new PID recorded.
    media_sdk_sim::fail("DCCSetPidEntry", RM_ERROR);
    pmt.pid = 4098;
    testing::internal::CaptureStderr();
    EXPECT_EQ(create_pid(&h_, &pmt, false), RM_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("DCCSetPidEntry"), std::string::npos);
    // The row already holds 4098 although the SDK call failed, so RM_ERROR from here does not mean
    // that the table is unchanged.
    EXPECT_EQ(tc_->pid_handle_list[0].profile.pid, 4098);
}

// Two PIDs of one type, 256 and 258, stand in rows 0 and 1, and one of them is chosen. A PID
// without a row, such as 100000, still returns RM_OK but leaves the stream id at 0 and both rows
// not playing. Switching the sending off has the same result for a PID that has a row.
TEST_F(PidTable, ActiveDecoderPid)
{
    struct Case {
        RMuint32 type;
        RMuint32 pid;
        bool send;
        RMint32 expectField;
        bool firstPlaying;
    } cases[] = {
        {RMFP_pid_type_video, 256, true, 256, true},       {RMFP_pid_type_video, 256, false, 0, false},
        {RMFP_pid_type_audio, 258, true, 258, false},      {RMFP_pid_type_subpictures, 100000, true, 0, false},
        {RMFP_pid_type_subpictures, 256, true, 256, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.pid));
        delete_pids(&h_, 0xFFFFFFFF);
        RMlibplay_pid_profile a = pid(c.type, 256), b = pid(c.type, 258);
        ASSERT_EQ(create_pid(&h_, &a, false), RM_OK);
        ASSERT_EQ(create_pid(&h_, &b, false), RM_OK);
        h_.playback_options.send_video = h_.playback_options.send_audio = c.send;
        h_.playback_options.enable_spu = h_.playback_options.send_spu = c.send;
        // Starting from -1 makes the expected 0 meaningful: it shows that the call wrote the field
        // and did not just leave it alone.
        h_.current_stream_id = {-1, -1, -1};
        EXPECT_EQ(set_active_decoder_pid(&h_, c.type, c.pid), RM_OK);
        RMint32 field = c.type == RMFP_pid_type_video   ? h_.current_stream_id.video
                        : c.type == RMFP_pid_type_audio ? h_.current_stream_id.audio
                                                        : h_.current_stream_id.subtitles;
        EXPECT_EQ(field, c.expectField);
        EXPECT_EQ(tc_->pid_handle_list[0].playing, c.firstPlaying);
        EXPECT_EQ(tc_->pid_handle_list[1].playing, c.send && c.pid == 258);
    }
}

// With tsout set, deleting a PID also means disconnecting it from the recording output, so that
// output has to exist first. The failed call keeps the row, and the same delete can be repeated
// later.
TEST_F(PidTable, DeleteWithRecordingNeedsTheRecordingOutput)
{
    RMlibplay_pid_profile audio = pid(RMFP_pid_type_audio, 257);
    ASSERT_EQ(create_pid(&h_, &audio, false), RM_OK);
    h_.demux_options.tsout = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(delete_pids(&h_, 0xFFFFFFFF), RM_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("TS recording output not found"), std::string::npos);
    EXPECT_EQ(used_pids(), 1);
    // With the recording output the entry is disconnected from it and deleted.
    RMlibplay_pid_profile ts = pid(RMFP_pid_type_ts, 0x2000);
    ASSERT_EQ(manage_pids_outputs(&h_, 0, &ts, 0), RM_OK);
    EXPECT_EQ(delete_pids(&h_, 0xFFFFFFFF), RM_OK);
    EXPECT_EQ(used_pids(), 0);
    EXPECT_EQ(media_sdk_sim::trace_count("DCCDisconnectOutputFromPIDEntry 257"), 1);
    // The run's release closes the TS out port the recording output opened.
    EXPECT_EQ(DCCCloseTSOut(tc_->pDCCTSOutEntry), RM_OK);
    tc_->pDCCTSOutEntry = nullptr;
}

// The value 7 shows how far a refused query got. A handle with the wrong application type is
// refused after Signature was set to 0, one with another magic before that, so 7 remains. The
// application type is still wrong in the third call, which shows that the magic is tested first.
TEST_F(PidTable, Query)
{
    RMLibPlayHandlerProfile hp = {7};
    EXPECT_EQ(rmlibplay_query_tarvovideo(&h_, &hp), RM_OK);
    EXPECT_EQ(hp.Signature, 0u);
    h_.application_type = RMFP_application_type_TARVO_AUDIO;
    hp.Signature = 7;
    EXPECT_EQ(rmlibplay_query_tarvovideo(&h_, &hp), RM_ERROR);
    EXPECT_EQ(hp.Signature, 0u);
    h_.profile.magic = RMmagic("01pf");
    hp.Signature = 7;
    EXPECT_EQ(rmlibplay_query_tarvovideo(&h_, &hp), RM_ERROR);
    EXPECT_EQ(hp.Signature, 7u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(rmlibplay_query_tarvovideo(nullptr, &hp), RM_FATALINVALIDPOINTER);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("got NULL pointer for pHandle"), std::string::npos);
}

using Outputs = TarvoVideoFixture;

// A decoder output is closed and opened anew on a repeated call and left disabled, while a data
// output such as PCR or TS is opened once and reused.
TEST_F(Outputs, DecoderOutputsAreRebuiltDisabledAndDataOutputsShared)
{
    RMlibplay_pid_profile video = pid(RMFP_pid_type_video, 256);
    video.profile.video.Codec = 1;
    ASSERT_EQ(create_pid(&h_, &video, false), RM_OK);
    set_active_decoder_pid(&h_, RMFP_pid_type_video, 256);
    ASSERT_EQ(manage_pids_outputs(&h_, 0x4, nullptr, 0), RM_OK);
    ASSERT_EQ(manage_pids_outputs(&h_, 0x4, nullptr, 0), RM_OK);
    // Two opens and one close belong together: the second call closes the decoder of the first and
    // opens its own, which is why the output count stays at 1.
    EXPECT_EQ(media_sdk_sim::trace_count("rmlibplay_demux_common_open_video_decoder 1"), 2);
    EXPECT_EQ(media_sdk_sim::trace_count("rmlibplay_demux_common_close_video_decoder"), 1);
    EXPECT_EQ(media_sdk_sim::trace_count("rmlibplay_demux_common_close_close_caption"), 1);
    EXPECT_EQ(used_outputs(), 1);
    EXPECT_EQ(media_sdk_sim::trace_count("DCCDisableDemuxOutput"), 2);
    EXPECT_TRUE(dc_.init_index);

    // Two PCR PIDs share one PCR output; a not-playing audio PID gets none.
    RMlibplay_pid_profile pcr1 = pid(RMFP_pid_type_pcr, 300), pcr2 = pid(RMFP_pid_type_pcr, 301);
    RMlibplay_pid_profile audio = pid(RMFP_pid_type_audio, 257);
    create_pid(&h_, &pcr1, false);
    create_pid(&h_, &pcr2, false);
    create_pid(&h_, &audio, false);
    // 0x40 selects the PCR rows and 0x8 the audio row. The 2 outputs are the video one from before
    // and the shared PCR one.
    ASSERT_EQ(manage_pids_outputs(&h_, 0x40 | 0x8, nullptr, 0), RM_OK);
    EXPECT_EQ(used_outputs(), 2);
    EXPECT_EQ(tc_->pid_handle_list[1].output_handle_list[0], tc_->pid_handle_list[2].output_handle_list[0]);
    EXPECT_EQ(tc_->pid_handle_list[3].output_handle_list[0], nullptr);

    // Forced profiles: a decoder type is refused; an existing TS output opens nothing.
    EXPECT_EQ(manage_pids_outputs(&h_, 0, &video, 0), RM_ERROR);
    RMlibplay_pid_profile ts = pid(RMFP_pid_type_ts, 0x2000);
    ASSERT_EQ(manage_pids_outputs(&h_, 0, &ts, 0), RM_OK);
    int opened = media_sdk_sim::trace_count("DCCOpenDemuxOutput 0");
    ASSERT_EQ(manage_pids_outputs(&h_, 0, &ts, 0), RM_OK);
    EXPECT_EQ(media_sdk_sim::trace_count("DCCOpenDemuxOutput 0"), opened);

    // Flush by mask: video and subpictures (only video has an output), audio (none), all.
    struct {
        RMuint32 mask;
        int flushes;
    } flushes[] = {{0x14, 1}, {0x8, 0}, {0xFFFFFFFF, 3}};
    // Three outputs exist by now: video, the shared PCR and TS. The full mask therefore flushes 3,
    // 0x14 (video 0x4 and subpictures 0x10) flushes 1, and 0x8 none. The trace runs on through the
    // loop, so differences are compared.
    for (auto& f : flushes) {
        int before = media_sdk_sim::trace_count("DCCFlushDemuxOutput");
        ASSERT_EQ(flush_pid_outputs(&h_, f.mask), RM_OK);
        EXPECT_EQ(media_sdk_sim::trace_count("DCCFlushDemuxOutput"), before + f.flushes) << f.mask;
    }
}

// Type 6 is opened for the 192-byte system type, for a ts_skip of 4 (188 + 4 = 192) or when the
// dump is set to 192; one of them is enough.
TEST_F(Outputs, TsOutputBecomesTs192)
{
    struct Case {
        RMuint32 system;
        RMuint32 skip;
        RMbool dump192;
        const char* expect;
    } cases[] = {
        {RM_SYSTEM_MPEG2_TRANSPORT, 0, false, "DCCOpenDemuxOutput 0"},
        {RM_SYSTEM_MPEG2_TRANSPORT_192, 0, false, "DCCOpenDemuxOutput 6"},
        {RM_SYSTEM_MPEG2_TRANSPORT, 4, false, "DCCOpenDemuxOutput 6"},
        {RM_SYSTEM_MPEG2_TRANSPORT, 0, true, "DCCOpenDemuxOutput 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        *tc_ = tarvovideo_context();
        // Both resets are needed. With the old context the existing TS output would be reused and
        // nothing opened, and with the old trace the third case would count 2 opens of type 6.
        media_sdk_sim::reset();
        h_.demux_options.system_type = c.system;
        h_.demux_options.ts_skip = c.skip;
        h_.demux_options.tsdump_is_192 = c.dump192;
        RMlibplay_pid_profile ts = pid(RMFP_pid_type_ts, 0x2000);
        ASSERT_EQ(manage_pids_outputs(&h_, 0, &ts, 0), RM_OK);
        EXPECT_EQ(media_sdk_sim::trace_count(c.expect), 1);
    }
}

TEST_F(Outputs, TableLimits)
{
    // 15 outputs: distinct data types fill them; the 16th fails.
    h_.playback_options.send_video = false;
    // Each of these eight types takes one output, so the other seven must come from custom
    // filters: 8 + 7 = 15.
    RMuint32 types[] = {RMFP_pid_type_pat, RMFP_pid_type_pmt, RMFP_pid_type_pcr, RMFP_pid_type_bifs,
                        RMFP_pid_type_od,  RMFP_pid_type_ttx, RMFP_pid_type_ts,  RMFP_pid_type_input_record};
    for (RMuint32 t : types) {
        RMlibplay_pid_profile p = pid(t, 0x1FFF);
        ASSERT_EQ(manage_pids_outputs(&h_, 0, &p, 0), RM_OK) << t;
    }
    // Section entries: PAT, PMT, BIFS took three; a custom one is the fourth.
    for (int i = 0; i < 7; ++i) {
        tc_->custom_pid_filter_list[i].used = true;
        tc_->custom_pid_filter_list[i].parameters.PID = 0x300;
    }
    RMlibplay_pid_profile custom = pid(RMFP_pid_type_custom, 0x300);
    // One row is enough for PID 0x300: every used filter on that PID gets its own output, seven at
    // this point. An eighth filter then asks for a sixteenth output.
    ASSERT_EQ(create_pid(&h_, &custom, false), RM_OK);
    ASSERT_EQ(manage_pids_outputs(&h_, 0x100, nullptr, 0), RM_OK);
    EXPECT_EQ(used_outputs(), 15);
    tc_->custom_pid_filter_list[7].used = true;
    tc_->custom_pid_filter_list[7].parameters.PID = 0x300;
    testing::internal::CaptureStderr();
    EXPECT_EQ(manage_pids_outputs(&h_, 0x100, nullptr, 0), RM_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("create_pid : not more PID output table entry available"),
              std::string::npos);

    // A fifth section entry.
    *tc_ = tarvovideo_context();
    RMlibplay_pid_profile pat = pid(RMFP_pid_type_pat, 0);
    // The value 1 only marks the four rows as taken and points to no object, which is why the loop
    // at the end clears them again.
    for (int i = 0; i < 4; ++i) tc_->section_handle_list[i].handle = reinterpret_cast<DCCSectionEntry*>(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(manage_pids_outputs(&h_, 0, &pat, 0), RM_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("create_section : not more section table entry available"),
              std::string::npos);
    for (auto& s : tc_->section_handle_list) s.handle = nullptr;
}

}  // namespace
