// The video plug-in's PIDs and outputs on a real ffmpeg stream fed through
// RUASendData: the decoder sinks match ffmpeg's own elementary streams.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/app/multi_media_app/tarvovideo_fixture.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/ts_stream.h"

namespace {

using TarvoStream = TarvoVideoFixture;

// Sends a generated transport stream through the demultiplexer and compares the video and audio
// bytes at the outputs with reference elementary streams. The first test creates the PID entries,
// makes them active, builds their outputs and enables them before any data flows, then disables
// video and checks that its output counter stands still. The second test calls the data callbacks
// directly with their features off and expects RM_OK with no subtitle data sent on.
TEST_F(TarvoStream, DecoderOutputsMatchFfmpeg)
{
    TempBoardRoot root;
    ASSERT_TRUE(ts_test::make_stream(root.path()));
    std::string ts = ts_test::read_file(root.path() + "/test.ts");

    RMlibplay_pid_profile video = pid(RMFP_pid_type_video, 256), audio = pid(RMFP_pid_type_audio, 257);
    video.profile.video.Codec = 1;
    audio.profile.audio.Codec = AudioDecoder_Codec_MPEG1;
    // PID 256 carries both the video and the clock reference, so it gets two entries of different
    // types.
    RMlibplay_pid_profile pat = pid(RMFP_pid_type_pat, 0), pcr = pid(RMFP_pid_type_pcr, 256);
    // The order matters: the PAT takes the first table entry and video the second, which the
    // lookup of vout below relies on.
    for (auto* p : {&pat, &video, &audio, &pcr}) ASSERT_EQ(create_pid(&h_, p, false), RM_OK);
    set_active_decoder_pid(&h_, RMFP_pid_type_video, 256);
    set_active_decoder_pid(&h_, RMFP_pid_type_audio, 257);
    set_active_decoder_pid(&h_, RMFP_pid_type_pcr, 256);
    ASSERT_EQ(manage_pids_outputs(&h_, 0x1 | 0x4 | 0x8 | 0x40, nullptr, 0), RM_OK);
    ASSERT_EQ(enable_disable_pid(&h_, RMFP_pid_type_video, true), RM_OK);
    ASSERT_EQ(enable_disable_pid(&h_, RMFP_pid_type_audio, true), RM_OK);
    EXPECT_EQ(dc_.current_pcr_pid, 256u);

    RUABufferPool* pool = nullptr;
    ASSERT_EQ(RUAOpenPool(rua_, DCCGetDemuxTaskModuleId(task_), 1, 11, RUA_POOL_DIRECTION_SEND, &pool), RM_OK);
    RMuint8* buf = nullptr;
    ASSERT_EQ(RUAGetBuffer(pool, &buf, 0), RM_OK);
    // 1484 is not a multiple of the 188-byte TS packet: seven packets take 1316 bytes and 168
    // bytes of the eighth follow. Packets are therefore split between sends, and the demultiplexer
    // has to join them again. The last chunk may be shorter.
    for (size_t off = 0; off < ts.size(); off += 1484) {
        size_t n = std::min<size_t>(1484, ts.size() - off);
        memcpy(buf, ts.data() + off, n);
        ASSERT_EQ(RUASendData(rua_, DCCGetDemuxTaskModuleId(task_), pool, buf, static_cast<RMuint32>(n), nullptr, 0),
                  RM_OK);
    }
    RUAReleaseBuffer(pool, buf);
    RUAClosePool(pool);

    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary streams.
    EXPECT_TRUE(ts_test::read_file(root.at("/run/demux0_pid256.es")) == ts_test::read_file(root.path() + "/v.ref"));
    EXPECT_TRUE(ts_test::read_file(root.at("/run/demux0_pid257.es")) == ts_test::read_file(root.path() + "/a.ref"));
    RMuint64 pcr27 = 0;
    EXPECT_TRUE(DCCGetDemuxLastPCR(task_, &pcr27));

    // Disabled outputs take nothing more.
    ASSERT_EQ(enable_disable_pid(&h_, RMFP_pid_type_video, false), RM_OK);
    RMuint64 before = 0, after = 0;
    // Index 1 is the video entry, created right after the PAT.
    DCCDemuxOutput* vout = tc_->pid_handle_list[1].output_handle_list[0]->handle[0];
    DCCGetDemuxOutputCounters(vout, &before, nullptr, nullptr);
    // The whole stream goes in again, video packets included, so an output still enabled would
    // raise its counter.
    DCCDemuxTaskSendData(task_, reinterpret_cast<const RMuint8*>(ts.data()), static_cast<RMuint32>(ts.size()));
    DCCGetDemuxOutputCounters(vout, &after, nullptr, nullptr);
    EXPECT_EQ(before, after);
}

TEST_F(TarvoStream, CallbacksWithNothingToDo)
{
    RMuint8 data[4] = {1, 2, 3, 4};
    h_.demux_options.TeletextMode = RMFPTeletextMode_Disabled;
    EXPECT_EQ(TTXCallback(data, 4, nullptr, 0, &h_), RM_OK);
    h_.playback_options.send_spu = false;
    EXPECT_EQ(SendOrSaveSPUCallback(data, 4, nullptr, 0, &h_), RM_OK);
    EXPECT_EQ(SaveTSCallback(data, 4, nullptr, 0, &h_), RM_OK);  // no dump before the first PMT
    EXPECT_EQ(SaveInputRecordCallback(data, 4, nullptr, 0, &h_), RM_OK);
    // The 4 is the length of data, so this looks for a send of exactly that buffer.
    EXPECT_EQ(media_sdk_sim::trace_count("rmlibplay_dvbsubs_send_data 4"), 0);
}

}  // namespace
