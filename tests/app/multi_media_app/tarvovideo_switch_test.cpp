// Stream switches of the video plug-in on a multicast transport stream, and
// the PES table's limits.
#include <gtest/gtest.h>

#include "tests/app/multi_media_app/tarvovideo_run_fixture.h"

namespace {

using ts_test::pat_section;
using ts_test::pmt_section;
using Trace = std::vector<std::string>;

// Checks which devices a stream switch stops and starts, and what happens when the PES table is
// full. Both tests run as the plug-in main after set-up; the switch test announces its streams
// with a PAT and a PMT, then marks the trace before a switch and filters the later entries by
// kDevices. The list also names the demultiplexer and the other decoder, so an exact match shows
// that they were left alone. Each switch starts from the state the previous one left, so the steps
// depend on their order.
const Trace kDevices = {"DCCStopDemuxTask", "rmlibplay_stop_video_source", "rmlibplay_play_video_source",
                        "DCCStopMultipleAudioSource", "DCCPlayMultipleAudioSource"};

TEST_F(TarvoRun, SwitchesRestartOnlyTheirDecoder)
{
    run_set_up([&](RMLibPlayHandle* h) {
        // The PAT goes first because it names 0x100 as the PMT PID of program 1.
        feed_section(h, 0, pat_section(0, {{1, 0x100}}));
        feed_section(
            h, 0x100,
            pmt_section(0, 1, 0x101, {{0x02, 0x101, {}}, {0x02, 0x111, {}}, {0x03, 0x102, {}}, {0x03, 0x103, {}}}));
        EXPECT_EQ(h->command_mask & 0xC000u, 0xC000u);  // two video and two audio streams

        size_t m = mark();
        EXPECT_EQ(basic_action_switch_audio(h, 0x102), RM_OK);  // already playing
        EXPECT_EQ(calls(m, kDevices), Trace{});

        m = mark();
        EXPECT_EQ(basic_action_switch_video(h, 0x111), RM_OK);
        EXPECT_EQ(calls(m, kDevices), (Trace{"rmlibplay_stop_video_source 1", "rmlibplay_play_video_source 3"}));
        EXPECT_EQ(h->current_stream_id.video, 0x111);

        // Bit 30: the same PID with the transport priority flag.
        m = mark();
        // The shift binds before the OR, giving 0x40000103. current_stream_id keeps the flag,
        // while the PID table entry searched for below holds the plain 0x103.
        RMint32 priority = 0x103 | 1 << 30;
        EXPECT_EQ(basic_action_switch_audio(h, priority), RM_OK);
        EXPECT_EQ(calls(m, kDevices), (Trace{"DCCStopMultipleAudioSource", "DCCPlayMultipleAudioSource"}));
        EXPECT_EQ(h->current_stream_id.audio, priority);
        RMlibplay_pid_handle* audio = nullptr;
        for (auto& e : tarvo_context(h)->pid_handle_list) {
            if (e.handle != nullptr && e.profile.pid == 0x103) audio = &e;
        }
        ASSERT_NE(audio, nullptr);
        EXPECT_TRUE(audio->playing);
        EXPECT_EQ(tarvo_context(h)->ProcessActionGoto, static_cast<RMuint32>(RMProcess_key_goto_none));

        // A failed stop must come back as the switch's own result and send the plug-in to cleanup.
        // This step is last because it leaves ProcessActionGoto at cleanup.
        media_sdk_sim::fail("rmlibplay_stop_video_source", RM_ERROR, 1);
        EXPECT_EQ(basic_action_switch_video(h, 0x101), RM_ERROR);
        EXPECT_EQ(tarvo_context(h)->ProcessActionGoto, static_cast<RMuint32>(RMProcess_key_goto_cleanup));
    });
}

TEST_F(TarvoRun, PesTableHoldsThreeEntries)
{
    run_set_up([&](RMLibPlayHandle* h) {
        testing::internal::CaptureStderr();
        RMstatus last = RM_OK;
        // 0xC0 to 0xC2 fill the three entries and 0xC3 finds none free; last ends up with the
        // status of that fourth call.
        for (RMuint8 id : {0xC0, 0xC1, 0xC2, 0xC3}) {
            RMlibplay_pes_profile p = {};
            p.type = RMlibplay_pes_type_audio;
            p.stream_id = id;
            last = create_pes(h, &p);
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(last, RM_ERROR);
        EXPECT_NE(err.find("create_pes : not more PES table entry available"), std::string::npos);
        // One call has to clear the handles of the full table.
        EXPECT_EQ(delete_pes_related_tables(h, 2), RM_OK);
        for (auto& e : tarvo_context(h)->pes_handle_list) EXPECT_EQ(e.handle, nullptr);
    });
}

}  // namespace
