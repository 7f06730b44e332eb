// A file played by the video plug-in from start to end through the player:
// an ffmpeg stream with the MPEG system index of its video, the framework
// opening that index and its lite index, console keys turned into commands
// by the player's command handling and queued to the playback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/multi_media_app/player_internal.h"
#include "platform/media_sdk/demux_receive.h"
#include "tests/app/multi_media_app/player_fixture.h"
#include "tests/app/multi_media_app/stdin_feed.h"
#include "tests/support/ts_stream.h"
#include "tests/support/wait_until.h"

namespace {

using Trace = std::vector<std::string>;

class TarvoFilePlay : public PlayerTest {
   protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        media_sdk_sim::set_plugin(RMFP_application_type_TARVO_VIDEO, nullptr);  // the program's plug-in
        global_use_term = 0;
    }
    void TearDown() override
    {
        PlayerTest::TearDown();
        global_use_term = 1;
    }

    // The index file of the stream's video (PID 256, MPEG-2).
    static bool make_index(const std::string& ts, const std::string& path)
    {
        RMMpegSystemIndex* index = nullptr;
        RMMpegSystemIndexCreator* creator = nullptr;
        if (RMMpegSystemIndex_create_file(path.c_str(), &index) != RM_OK) return false;
        bool ok = RMMpegSystemIndexCreator_init(index, 188, &creator) == RM_OK &&
                  RMMpegSystemIndexCreator_set_pid(creator, 256, 0, RMMpegSystemIndexCodec_MPEG2) == RM_OK &&
                  RMMpegSystemIndexCreator_send_data(creator, reinterpret_cast<const RMuint8*>(ts.data()),
                                                     static_cast<RMuint32>(ts.size())) == RM_OK;
        if (creator != nullptr) RMMpegSystemIndexCreator_close(creator);
        return RMMpegSystemIndex_get_entry_count(index) > 1 && RMMpegSystemIndex_close(index) == RM_OK && ok;
    }

    // The video player's run context on the file, its playback started on
    // the player task as the player control starts one.
    multi_media_contex_type* play_file(const std::string& ts)
    {
        tArvoMediaPlayCtrlInfo& info = gTarvoMediaPlayCtrlInfo;
        multi_media_contex_type* run = info.pRunMainVideoContext;
        memcpy(run, info.pMainVideoContext, sizeof *run);
        run->fileHandle = RMOpenFile(ts.c_str(), RM_FILE_OPEN_READ);
        run->playback_started = 0;
        run->stream_type.application_type = RMFP_application_type_TARVO_VIDEO;
        RMFPOptions& o = run->pOptions;
        o.demux.system_type = RMFP_system_type_mpeg2_transport;
        o.demux.multicast_count = 0;
        o.demux.index_file_name = index_.c_str();
        o.playback.duration = 4000;  // with the file size: I-frame play allowed
        o.playback.stc_compensation = 0;
        o.playback.linear_mode = 0;
        o.playback.liteindex_enable = 1;
        o.playback.liteindex_trickfactor = 2;
        o.playback.enable_disk_control = 1;
        o.playback.disk_ctrl_low_level = 0x10000;
        set_md_no_exit(true);
        set_play_status(TARVO_MEDIA_IS_PLAY_VIDEO);
        if (run->fileHandle == nullptr || OpenCommHandler(run, RMFP_application_type_TARVO_VIDEO) != RM_OK ||
            RunPlaybackThreading(run, run->fileHandle, &run->stream_type, &run->pOptions) != RM_OK) {
            return nullptr;
        }
        return run;
    }

    // A key typed on the console, turned into a command by the player and
    // sent to the playback.
    static void key(multi_media_contex_type* run, const std::string& k)
    {
        RMFPPlaybackCommand c = {};
        {
            StdinFeed in;
            in.now(k + "\n");  // a key and its line end on piped input
            ASSERT_EQ(_get_command(run, run->availableCommandsMask, &c, 1000000), RM_OK) << k;
        }
        ASSERT_EQ(RMFPSendCommand(load_handle(run), &c), RM_OK) << k;
    }

    // Index in the trace of the first entry from `from` on that starts with
    // the text; the trace's size when there is none.
    static size_t at(const Trace& t, const std::string& text, size_t from = 0)
    {
        for (size_t i = from; i < t.size(); ++i) {
            if (t[i].compare(0, text.size(), text) == 0) return i;
        }
        return t.size();
    }
    static bool traced(const std::string& text, size_t from = 0)
    {
        Trace t = media_sdk_sim::trace();
        return at(t, text, from) < t.size();
    }

    std::string index_;
};

TEST_F(TarvoFilePlay, FilePlaysToItsEndThenIFramesOverItsIndex)
{
    ASSERT_TRUE(ts_test::make_stream(root.path(), 4));
    std::string ts = ts_test::read_file(root.path() + "/test.ts");
    index_ = root.path() + "/test.idx";
    ASSERT_TRUE(make_index(ts, index_));
    start(1);
    testing::internal::CaptureStdout();
    multi_media_contex_type* run = play_file(root.path() + "/test.ts");
    ASSERT_NE(run, nullptr);

    // The whole file plays: the first PMT rewinds it and buffers, and the
    // end of the file ends the play with a stop that puts the disk to sleep.
    ASSERT_TRUE(wait_until([] { return traced("disk sleeps"); }));
    Trace t = media_sdk_sim::trace();
    size_t endBuffering = at(t, "rmlibplay_process_command 10056", at(t, "rmlibplay_process_command 10055"));
    size_t eosStop = at(t, "rmlibplay_process_command 58", endBuffering);
    EXPECT_LT(eosStop, at(t, "disk sleeps"));
    EXPECT_EQ(run->EOS, 1);
    EXPECT_EQ(run->availableCommandsMask & 0xC00u, 0xC00u);

    // Play again, I-frame forward typed at once: the file starts over, the
    // disk wakes, the buffering ends once the video FIFO holds data, and the
    // I-frame command waits for the first new picture after it.
    key(run, "p");
    key(run, "]");
    ASSERT_TRUE(wait_until([] { return traced("RMLiteIndex_init_trickmode forward"); }));
    t = media_sdk_sim::trace();
    size_t play = at(t, "rmlibplay_process_command 55", eosStop);
    EXPECT_LT(at(t, "disk resumes", play), t.size());
    size_t fifo = at(t, "RMGenericPropertyID_DataFIFOInfo 33", play);
    size_t rebuffered = at(t, "rmlibplay_process_command 10056", play);
    size_t forward = at(t, "rmlibplay_process_command 61", play);
    EXPECT_LT(fifo, rebuffered);
    EXPECT_LT(rebuffered, forward);
    EXPECT_LT(forward, t.size());
    // The index is positioned at the picture on screen, PTS x 2.
    RUA* rua = nullptr;
    ASSERT_EQ(RUACreateInstance(&rua, 0), RM_OK);
    RMuint32 surface = EMHWLIB_MODULE(VideoDecoder, 0);
    RMuint64 pts45 = 0;
    ASSERT_EQ(RUAExchangeProperty(rua, DisplayBlock, RMDisplayBlockPropertyID_SurfaceCurrentDisplayPTS, &surface,
                                  sizeof surface, &pts45, sizeof pts45),
              RM_OK);
    RUADestroyInstance(rua);
    size_t seek = at(t, "RMMpegSystemIndex_seek " + std::to_string(pts45 * 2), forward);
    size_t trick = at(t, "RMLiteIndex_init_trickmode forward", forward);
    EXPECT_LT(seek, trick);
    EXPECT_LT(trick, at(t, "RUASetProperty 4474 7200", trick));  // 900 x 2 x 4/1

    key(run, "[");
    ASSERT_TRUE(wait_until([] { return traced("RMLiteIndex_init_trickmode backward"); }));
    t = media_sdk_sim::trace();
    size_t backward = at(t, "RMLiteIndex_init_trickmode backward");
    EXPECT_LT(backward, at(t, "RUASetProperty 4474 7200", backward));  // 900 x 2 x |-4|/1

    // Normal play: the PCR discontinuity of the options again (10 s).
    key(run, "p");
    ASSERT_TRUE(wait_until([backward] { return traced("RUASetProperty 4474 900000", backward); }));

    EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_SUCCESS);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("End of file..."), std::string::npos);
    EXPECT_EQ(TarvoPlayerIsQuit(), eOS_TRUE);
}

}  // namespace
