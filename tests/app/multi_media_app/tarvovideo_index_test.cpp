// The video plug-in's recording and index paths: the TS dump with its index
// creator and TS out on a real ffmpeg stream, the I-frame action's seek in
// that index, the in-band command drain, the index codecs, the resumption
// of a partial index, and the opening and closing of the indexes by the
// set-up and the release.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/multi_media_app/tarvovideo_actions.h"
#include "tests/app/multi_media_app/tarvovideo_fixture.h"
#include "tests/app/multi_media_app/tarvovideo_run_fixture.h"
#include "tests/support/ts_index.h"

namespace {

using Entries = ts_test::IndexEntries;
using ts_test::ffprobe_key_frames;
using ts_test::index_entries;

// True when every 188-byte packet of part is a packet of whole, in order.
bool packets_in_order(const std::string& part, const std::string& whole)
{
    size_t at = 0;
    for (size_t p = 0; p + 188 <= part.size(); p += 188) {
        while (at + 188 <= whole.size() && whole.compare(at, 188, part, p, 188) != 0) at += 188;
        if (at + 188 > whole.size()) return false;
        at += 188;
    }
    return part.size() % 188 == 0;
}

void end_buffering(RMLibPlayHandle* h)
{
    RMFPPlaybackCommand c = {};
    c.command = RMLibPlay_command_type_EndBuffering;
    process_key(h, &c, 0, 0);
}

// A whole recording run: the dump file, its index and the TS out hold the
// stream after the first PMT; I-frame play then starts at the picture on
// screen.
TEST_F(TarvoRun, DumpIndexAndTsOutOfARealStreamAndTheIFrameSeek)
{
    TempBoardRoot root;
    ASSERT_TRUE(ts_test::make_stream(root.path(), 6));
    std::string ts = ts_test::read_file(root.path() + "/test.ts");
    std::string dumpPath = root.path() + "/dump.ts";
    options_.demux.tsdump_file_handle = RMOpenFile(dumpPath.c_str(), RM_FILE_OPEN_WRITE);
    ASSERT_NE(options_.demux.tsdump_file_handle, nullptr);
    options_.demux.tsout = 1;
    RMMpegSystemIndex* index = nullptr;
    RMMpegSystemIndex* empty = nullptr;
    RMMpegSystemIndexCreator* creator = nullptr;
    RMLiteIndex* lite = nullptr;
    ASSERT_EQ(RMMpegSystemIndex_create(&index), RM_OK);
    ASSERT_EQ(RMMpegSystemIndex_create(&empty), RM_OK);
    ASSERT_EQ(RMMpegSystemIndexCreator_init(index, 188, &creator), RM_OK);
    ASSERT_EQ(RMLiteIndex_open(index, &lite), RM_OK);

    run_set_up([&](RMLibPlayHandle* h) {
        demux_context* d = tarvo_demux_context(h);
        EXPECT_NE(tarvo_context(h)->pDCCTSOutEntry, nullptr);
        d->tsdump_index_creator_handle = creator;
        d->index_handle = index;
        d->use_index = true;
        h->pLiteIndexHandle = lite;
        for (size_t off = 0; off < ts.size(); off += 1316) {
            size_t n = std::min<size_t>(1316, ts.size() - off);
            feed(h, std::vector<uint8_t>(ts.begin() + off, ts.begin() + off + n));
            if (tarvo_context(h)->pmt_received && !tarvo_context(h)->video_is_playing) end_buffering(h);
        }
        EXPECT_TRUE(d->create_tsdump_index);
        EXPECT_TRUE(d->tsdump_pid_set);
        EXPECT_EQ(media_sdk_sim::trace_count("RMMpegSystemIndexCreator_set_pid 256 0 34"), 1);

        // Backward from the picture on screen: the last key picture at or
        // before its PTS, then the ones before it.
        RMuint32 surface = d->video_module_ID;
        RMuint64 pts45 = 0;
        ASSERT_EQ(RUAExchangeProperty(h->pRUA, DisplayBlock, RMDisplayBlockPropertyID_SurfaceCurrentDisplayPTS,
                                      &surface, sizeof surface, &pts45, sizeof pts45),
                  RM_OK);
        Entries built = index_entries(index);
        ASSERT_GE(built.size(), 3u);
        RMuint32 expected = 0;
        for (RMuint32 i = 0; i < built.size(); ++i) {
            if (built[i].first <= pts45 * 2) expected = i;
        }
        EXPECT_EQ(basic_action_demux_iframe(h, -4, 1), RM_OK);
        EXPECT_TRUE(d->iframe_backward && !d->iframe_forward);
        RMuint32 at = 0;
        ASSERT_EQ(RMMpegSystemIndex_get_position(index, &at), RM_OK);
        EXPECT_EQ(at, expected);
        RMMpegSystemIndexEntry e = {};
        ASSERT_EQ(RMLiteIndex_next_iframe(lite, &e), RM_OK);
        EXPECT_EQ(e.offset, built[expected].second);
        ASSERT_EQ(RMLiteIndex_next_iframe(lite, &e), RM_OK);
        EXPECT_EQ(e.offset, built[expected - 1].second);

        // The display answers pending: no seek, the direction still changes.
        int seeks = media_sdk_sim::trace_count("RMMpegSystemIndex_seek " + std::to_string(pts45 * 2));
        media_sdk_sim::fail("RMDisplayBlockPropertyID_SurfaceCurrentDisplayPTS", RM_PENDING);
        EXPECT_EQ(basic_action_demux_iframe(h, 4, 1), RM_PENDING);
        EXPECT_TRUE(d->iframe_forward && !d->iframe_backward);
        EXPECT_EQ(media_sdk_sim::trace_count("RMMpegSystemIndex_seek " + std::to_string(pts45 * 2)), seeks);
        // A failing display read is returned before the direction changes.
        media_sdk_sim::fail("RMDisplayBlockPropertyID_SurfaceCurrentDisplayPTS", RM_ERROR);
        testing::internal::CaptureStderr();
        EXPECT_EQ(basic_action_demux_iframe(h, -4, 1), RM_ERROR);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot get current display pts"), std::string::npos);
        EXPECT_TRUE(d->iframe_forward);
        // An index without the picture: a notice, and I-frame play goes on.
        d->index_handle = empty;
        testing::internal::CaptureStderr();
        EXPECT_EQ(basic_action_demux_iframe(h, -4, 1), RM_OK);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to seek to stc " + std::to_string(pts45 * 2)),
                  std::string::npos);
        EXPECT_TRUE(d->iframe_backward);
        h->pLiteIndexHandle = nullptr;
    });
    RMCloseFile(options_.demux.tsdump_file_handle);

    // The dump is the stream from the first PMT on; its index matches
    // ffprobe's key frames of the dump file.
    std::string dump = ts_test::read_file(dumpPath);
    ASSERT_GE(dump.size(), ts.size() / 2);
    EXPECT_TRUE(packets_in_order(dump, ts));
    EXPECT_EQ(index_entries(index), ffprobe_key_frames(dumpPath));
    // The TS out wrote the same packets, from the recording output's first connection on.
    std::string tsout = ts_test::read_file(root.at("/run/tsout0.ts"));
    ASSERT_GE(tsout.size(), dump.size());
    EXPECT_EQ(tsout.compare(tsout.size() - dump.size(), dump.size(), dump), 0);
    EXPECT_TRUE(packets_in_order(tsout, ts));
    EXPECT_EQ(media_sdk_sim::trace_count("DCCCloseTSOut"), 1);
    // The release closed the creator and the index the plug-in still held (empty).
    EXPECT_EQ(media_sdk_sim::trace_count("RMMpegSystemIndexCreator_close"), 1);
    EXPECT_EQ(media_sdk_sim::trace_count("RMMpegSystemIndex_close"), 1);

    RMLiteIndex_close(lite);
    RMMpegSystemIndex_close(index);
}

using TarvoIndex = TarvoVideoFixture;

// A packet of a PID with the discontinuity indicator set.
std::vector<uint8_t> discontinuity_packet(uint16_t pid)
{
    std::vector<uint8_t> p(188, 0xFF);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>(pid >> 8);
    p[2] = static_cast<uint8_t>(pid);
    p[3] = 0x20;  // adaptation field only
    p[4] = 183;
    p[5] = 0x80;
    return p;
}

TEST_F(TarvoIndex, RecordingOutputDrainsInBandCommandsAndFeedsTsOutAndDumpIndex)
{
    TempBoardRoot root;
    std::string dumpPath = root.path() + "/dump.ts";
    h_.demux_options.tsdump_file_handle = RMOpenFile(dumpPath.c_str(), RM_FILE_OPEN_WRITE);
    h_.demux_options.tsout = 2;
    h_.demux_options.tsout_ats_mode = 1;
    h_.demux_options.pcr_pid = 0x1FF;
    dc_.forced_pids_mask = 0x40;
    RMMpegSystemIndex* index = nullptr;
    RMMpegSystemIndexCreator* creator = nullptr;
    ASSERT_EQ(RMMpegSystemIndex_create(&index), RM_OK);
    ASSERT_EQ(RMMpegSystemIndexCreator_init(index, 188, &creator), RM_OK);
    dc_.tsdump_index_creator_handle = creator;
    dc_.create_tsdump_index = true;

    // Without the recording output: the packet is written, then the notice.
    dc_.create_tsdump = true;
    std::vector<uint8_t> pkt = discontinuity_packet(256);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveTSCallback(pkt.data(), 188, nullptr, 0, &h_), RM_OK);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("TS recording output not found"), std::string::npos);
    dc_.create_tsdump = false;

    // The recording output with its TS out (PCR PID forced), on PID 256.
    RMlibplay_pid_profile whole = pid(RMFP_pid_type_ts, 0x2000);
    ASSERT_EQ(manage_pids_outputs(&h_, 0x80, &whole, 0), RM_OK);
    EXPECT_EQ(media_sdk_sim::trace_count("DCCOpenTSOut 2 0 1 511"), 1);
    ASSERT_NE(tc_->pDCCTSOutEntry, nullptr);
    RMlibplay_pid_output_handle* rec =
        find_output_handle_from_pid_type(&h_, RMFP_pid_type_ts, RMlibplay_output_type_data);
    ASSERT_NE(rec, nullptr);
    RMlibplay_pid_profile video = pid(RMFP_pid_type_video, 256);
    ASSERT_EQ(create_pid(&h_, &video, false), RM_OK);
    ASSERT_EQ(DCCConnectOutputToPIDEntry(rec->handle[0], tc_->pid_handle_list[0].handle), RM_OK);
    DCCDemuxOutputInfo info = {};
    ASSERT_EQ(DCCGetInfoDemuxOutput(rec->handle[0], &info), RM_OK);
    InbandCommandX_type c = {};

    // Before the first PMT the callback leaves the command where it is.
    DCCDemuxTaskSendData(task_, pkt.data(), 188);
    ASSERT_EQ(RUAGetProperty(rua_, info.ModuleID, RMGenericPropertyID_InbandCommandX, &c, sizeof c), RM_OK);
    EXPECT_EQ(c.Type, static_cast<RMuint32>(InbandCommandX_discontinuity));
    EXPECT_EQ(c.Pid, 256u);
    EXPECT_EQ(RUAGetProperty(rua_, info.ModuleID, RMGenericPropertyID_InbandCommandX, &c, sizeof c), RM_PENDING);
    // With the dump on it drops them, writes the packet and indexes it.
    dc_.create_tsdump = true;
    DCCDemuxTaskSendData(task_, pkt.data(), 188);
    DCCDemuxTaskSendData(task_, pkt.data(), 188);
    EXPECT_EQ(RUAGetProperty(rua_, info.ModuleID, RMGenericPropertyID_InbandCommandX, &c, sizeof c), RM_PENDING);
    RMCloseFile(h_.demux_options.tsdump_file_handle);
    EXPECT_EQ(ts_test::read_file(dumpPath).size(), 3u * 188);
    EXPECT_EQ(RMMpegSystemIndex_get_demuxed_size(index), 3u * 188);

    // The TS out took all three packets, each behind a 4-byte time stamp.
    RMuint64 written = 0;
    RMuint16 pcr = 0;
    ASSERT_EQ(DCCGetTSOutInfo(static_cast<DCCTSOutEntry*>(tc_->pDCCTSOutEntry), &written, &pcr), RM_OK);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(pcr, 0x1FF);
    std::string port = ts_test::read_file(root.at("/run/tsout0.ts"));
    ASSERT_EQ(port.size(), 3u * 192);
    EXPECT_EQ(port.compare(4, 188, std::string(pkt.begin(), pkt.end())), 0);
    EXPECT_EQ(DCCCloseTSOut(tc_->pDCCTSOutEntry), RM_OK);
    RMMpegSystemIndexCreator_close(creator);
    RMMpegSystemIndex_close(index);
}

TEST_F(TarvoIndex, VideoCodecsMapToIndexCodecs)
{
    RMMpegSystemIndex* index = nullptr;
    RMMpegSystemIndexCreator* dumpCreator = nullptr;
    RMMpegSystemIndexCreator* fileCreator = nullptr;
    ASSERT_EQ(RMMpegSystemIndex_create(&index), RM_OK);
    ASSERT_EQ(RMMpegSystemIndexCreator_init(index, 188, &dumpCreator), RM_OK);
    ASSERT_EQ(RMMpegSystemIndexCreator_init(index, 188, &fileCreator), RM_OK);
    RMlibplay_pid_profile video = pid(RMFP_pid_type_video, 256);
    ASSERT_EQ(create_pid(&h_, &video, false), RM_OK);
    RMlibplay_pid_profile& profile = tc_->pid_handle_list[0].profile;

    // No index creator: any codec passes.
    profile.profile.video.Codec = 3;
    EXPECT_EQ(manage_pids_outputs(&h_, 0x4, nullptr, 0), RM_OK);

    dc_.tsdump_index_creator_handle = dumpCreator;
    dc_.index2create_creator_handle = fileCreator;
    struct Case {
        RMuint32 codec;
        RMstatus status;
        const char* setPid;
    } cases[] = {
        {1, RM_OK, "RMMpegSystemIndexCreator_set_pid 256 0 34"},
        {2, RM_OK, "RMMpegSystemIndexCreator_set_pid 256 0 35"},
        {5, RM_OK, "RMMpegSystemIndexCreator_set_pid 256 0 37"},
        {7, RM_OK, "RMMpegSystemIndexCreator_set_pid 256 0 36"},
        {11, RM_OK, "RMMpegSystemIndexCreator_set_pid 256 0 38"},
        {3, RM_NOTIMPLEMENTED, nullptr},
    };
    for (const Case& c : cases) {
        media_sdk_sim::reset();
        dc_.tsdump_pid_set = false;
        profile.profile.video.Codec = c.codec;
        testing::internal::CaptureStderr();
        EXPECT_EQ(manage_pids_outputs(&h_, 0x4, nullptr, 0), c.status) << c.codec;
        std::string err = testing::internal::GetCapturedStderr();
        if (c.setPid != nullptr) {
            EXPECT_EQ(media_sdk_sim::trace_count(c.setPid), 2) << c.codec;  // both creators
        } else {
            EXPECT_NE(err.find("Unsupported codec 3 for index creation\n"), std::string::npos);
            EXPECT_EQ(media_sdk_sim::trace_count("RMMpegSystemIndexCreator_set_pid 256 0 3"), 0);
        }
        EXPECT_TRUE(dc_.create_index2create && dc_.create_tsdump_index);
    }
    // The dump creator takes the PID once; the file's creator each time.
    profile.profile.video.Codec = 1;
    media_sdk_sim::reset();
    EXPECT_EQ(manage_pids_outputs(&h_, 0x4, nullptr, 0), RM_OK);
    EXPECT_EQ(manage_pids_outputs(&h_, 0x4, nullptr, 0), RM_OK);
    EXPECT_EQ(media_sdk_sim::trace_count("RMMpegSystemIndexCreator_set_pid 256 0 34"), 3);
    RMMpegSystemIndexCreator_close(dumpCreator);
    RMMpegSystemIndexCreator_close(fileCreator);
    RMMpegSystemIndex_close(index);
}

std::vector<RMFPProgress> gProgress;
RMstatus on_progress(void*, RMFPProgress* p, RMbool*)
{
    gProgress.push_back(*p);
    return RM_OK;
}

TEST_F(TarvoIndex, PreviousIndexEntriesResumeTheSecondFile)
{
    TempBoardRoot root;
    EXPECT_EQ(load_previous_index_entries(&h_), RM_ERROR);  // not asked for

    // A previous run indexed up to offset 376000 of a 752000-byte file.
    std::string idx = "RMSI" + std::string("\x01\x00\x00\x00", 4);
    for (RMuint64 v : {RMuint64{90000}, RMuint64{188000}, RMuint64{180000}, RMuint64{376000}}) {
        for (int i = 0; i < 8; ++i) idx += static_cast<char>(v >> (8 * i));
    }
    std::string idxPath = root.path() + "/file.idx", streamPath = root.path() + "/file.ts";
    FILE* f = fopen(idxPath.c_str(), "wb");
    fwrite(idx.data(), 1, idx.size(), f);
    fclose(f);
    f = fopen(streamPath.c_str(), "wb");
    fclose(f);
    ASSERT_EQ(truncate(streamPath.c_str(), 752000), 0);

    RMMpegSystemIndex* index = nullptr;
    RMMpegSystemIndexCreator* creator = nullptr;
    ASSERT_EQ(RMMpegSystemIndex_create_file(idxPath.c_str(), &index), RM_OK);
    ASSERT_EQ(RMMpegSystemIndexCreator_init(index, 188, &creator), RM_OK);
    dc_.index2create_handle = index;
    dc_.index2create_creator_handle = creator;
    dc_.file_size = 752000;
    h_.demux_options.second_file_handle = RMOpenFile(streamPath.c_str(), RM_FILE_OPEN_READ);
    h_.demux_options.load_previous_index_entries = true;
    h_.profile.notify_progress_callback = on_progress;
    gProgress.clear();

    // The video PID's outputs give the creator its PID and resume the index.
    RMlibplay_pid_profile video = pid(RMFP_pid_type_video, 256);
    video.profile.video.Codec = 7;
    ASSERT_EQ(create_pid(&h_, &video, false), RM_OK);
    ASSERT_EQ(manage_pids_outputs(&h_, 0x4, nullptr, 0), RM_OK);
    EXPECT_EQ(media_sdk_sim::trace_count("RMMpegSystemIndex_load_partial_index"), 1);
    EXPECT_FALSE(h_.demux_options.load_previous_index_entries);
    EXPECT_EQ(dc_.index2create_demuxed_size, 376000u);
    RMint64 position = 0;
    ASSERT_EQ(RMGetCurrentPositionOfFile(h_.demux_options.second_file_handle, &position), RM_OK);
    EXPECT_EQ(position, 376000);
    EXPECT_EQ(RMMpegSystemIndex_get_demuxed_size(index), 376000u);
    ASSERT_EQ(gProgress.size(), 1u);
    EXPECT_EQ(gProgress[0].type, static_cast<RMuint32>(RMFP_progress_type_index_creation));
    EXPECT_EQ(gProgress[0].info_type, static_cast<RMuint32>(RMFP_progress_info_type_percentage));
    EXPECT_EQ(gProgress[0].value, 50);
    EXPECT_TRUE(dc_.index_creation_start_notified);

    // A failed load resumes nothing; 0 % once the start was notified is not repeated.
    media_sdk_sim::fail("RMMpegSystemIndex_load_partial_index", RM_ERROR);
    h_.demux_options.load_previous_index_entries = true;
    EXPECT_EQ(load_previous_index_entries(&h_), RM_OK);
    EXPECT_EQ(dc_.index2create_demuxed_size, 0u);
    EXPECT_EQ(gProgress.size(), 1u);

    RMCloseFile(h_.demux_options.second_file_handle);
    RMMpegSystemIndexCreator_close(creator);
    RMMpegSystemIndex_close(index);
}

// File input with a second file to index: the set-up opens the index (in
// its file or in memory) and its creator, a failure leaves them unused;
// multicast input opens none. The release closes every creator and index
// the plug-in holds and clears them.
TEST_F(TarvoRun, SetUpOpensTheIndexOfTheSecondFileAndReleaseClosesIndexes)
{
    TempBoardRoot root;
    std::string streamPath = root.path() + "/file.ts", idxPath = root.path() + "/file.idx";
    FILE* f = fopen(streamPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(std::string(188 * 4, '\xff').c_str(), f);
    fclose(f);
    struct Case {
        const char* what;
        bool multicast;
        const char* indexFile;
        RMuint32 systemType;
        RMuint32 log2size;  // dmapool_log2size, with liteindex_enable
        const char* fault;
        std::vector<const char*> notices;
        std::string creatorInit;  // trace entry, "" when not called
        bool opened;
    } cases[] = {
        {"index file",
         false,
         idxPath.c_str(),
         RM_SYSTEM_MPEG2_TRANSPORT,
         0,
         nullptr,
         {"Using create file\n", "system type 4755\n"},
         "RMMpegSystemIndexCreator_init 188",
         true},
        {"in memory, 192-byte packets",
         false,
         nullptr,
         RM_SYSTEM_MPEG2_TRANSPORT_192,
         16,
         nullptr,
         {"Using create\n", "system type 4777\n"},
         "RMMpegSystemIndexCreator_init 192",
         true},
        {"index file fails",
         false,
         idxPath.c_str(),
         RM_SYSTEM_MPEG2_TRANSPORT,
         0,
         "RMMpegSystemIndex_create_file",
         {"Using create file\n", "RMMpegSystemIndex_create_file\n"},
         "",
         false},
        {"creator fails",
         false,
         nullptr,
         RM_SYSTEM_MPEG2_TRANSPORT,
         0,
         "RMMpegSystemIndexCreator_init",
         {"Using create\n", "RMMpegSystemIndexCreator_init\n"},
         "RMMpegSystemIndexCreator_init 188",
         false},
        {"multicast", true, idxPath.c_str(), RM_SYSTEM_MPEG2_TRANSPORT, 0, nullptr, {}, "", false},
    };
    for (const Case& c : cases) {
        unlink(idxPath.c_str());
        RMFPInitOptions(&options_);
        media_sdk_sim::reset();
        if (c.fault != nullptr) media_sdk_sim::fail(c.fault, RM_ERROR);
        options_.demux.system_type = c.systemType;
        options_.demux.multicast_count = c.multicast ? 1 : 0;
        snprintf(options_.demux.multicast_address[0], RMFP_MULTICAST_ADDR_SIZE, "239.1.1.1");
        options_.demux.multicast_port[0] = 5000;
        options_.demux.index2create_file_name = c.indexFile;
        options_.playback.liteindex_enable = true;
        options_.playback.dmapool_log2size = c.log2size;
        file_ = c.multicast ? nullptr : RMOpenFile(streamPath.c_str(), RM_FILE_OPEN_READ);
        options_.demux.second_file_handle = RMOpenFile(streamPath.c_str(), RM_FILE_OPEN_READ);
        RMMpegSystemIndex* played = nullptr;
        RMLiteIndex* lite = nullptr;
        ASSERT_EQ(RMMpegSystemIndex_create(&played), RM_OK);
        ASSERT_EQ(RMLiteIndex_open(played, &lite), RM_OK);
        std::string err;
        run([&](RMLibPlayHandle* h) {
            ASSERT_TRUE(tarvovideo_alloc_workspaces(h));
            tarvovideo_install_actions(h, &actions_);
            RMstatus end = RM_OK;
            testing::internal::CaptureStderr();
            EXPECT_TRUE(tarvovideo_setup(h, &end)) << c.what << ": " << end;
            err = testing::internal::GetCapturedStderr();
            demux_context* d = tarvo_demux_context(h);
            EXPECT_EQ(d->index2create_handle != nullptr, c.opened) << c.what;
            EXPECT_EQ(d->index2create_creator_handle != nullptr, c.opened) << c.what;
            // The trick-play index and its lite index, as the framework hands them over.
            d->index_handle = played;
            d->use_index = true;
            h->pLiteIndexHandle = lite;
            close_multicast(h);
            close_resources(h);
            EXPECT_EQ(d->index2create_handle, nullptr);
            EXPECT_EQ(d->index2create_creator_handle, nullptr);
            EXPECT_EQ(d->index_handle, nullptr);
            EXPECT_EQ(h->pLiteIndexHandle, nullptr);
            tarvovideo_free_workspaces(h);
        });
        size_t at = 0;
        for (const char* n : c.notices) {
            at = err.find(n, at);
            EXPECT_NE(at, std::string::npos) << c.what << ": " << n << " in " << err;
        }
        if (c.notices.empty()) {
            EXPECT_EQ(err.find("Using create"), std::string::npos) << c.what;
        }
        EXPECT_EQ(media_sdk_sim::trace_count("RMMpegSystemIndexCreator_init 188") +
                      media_sdk_sim::trace_count("RMMpegSystemIndexCreator_init 192"),
                  c.creatorInit.empty() ? 0 : 1)
            << c.what;
        if (!c.creatorInit.empty()) {
            EXPECT_EQ(media_sdk_sim::trace_count(c.creatorInit), 1) << c.what;
        }
        // Every index made is closed once: the played one, and the second file's when one was made.
        bool made = c.opened || !c.creatorInit.empty();
        EXPECT_EQ(media_sdk_sim::trace_count("RMMpegSystemIndexCreator_close"), c.opened ? 1 : 0) << c.what;
        EXPECT_EQ(media_sdk_sim::trace_count("RMMpegSystemIndex_close"), made ? 2 : 1) << c.what;
        EXPECT_EQ(media_sdk_sim::trace_count("RMLiteIndex_close"), 1) << c.what;
        EXPECT_EQ(access(idxPath.c_str(), F_OK) == 0, c.opened && c.indexFile != nullptr) << c.what;
        // With liteindex_enable, the default pool buffer size sets the lite index read size too.
        bool readSize = c.log2size == 0;
        EXPECT_EQ(media_sdk_sim::trace_count("RMLiteIndex_setopt 1 32768"), readSize ? 1 : 0) << c.what;
        EXPECT_EQ(RMLiteIndex_getopt(LiteIndexOption_readsize), readSize ? 0x8000u : 0x10000u) << c.what;
        if (file_ != nullptr) RMCloseFile(file_);
        file_ = nullptr;
        RMCloseFile(options_.demux.second_file_handle);
    }
}

}  // namespace
