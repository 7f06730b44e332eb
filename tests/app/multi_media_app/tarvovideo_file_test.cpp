// The video plug-in's demultiplexer and decoder events and its file input:
// the data-ready event that hands the outputs their data, the new picture
// that releases the deferred I-frame commands, the event wait of a file
// playback, the file read to its end and the disk control.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/multi_media_app/tarvovideo_file.h"
#include "platform/media_sdk/demux_receive.h"
#include "tests/app/multi_media_app/tarvovideo_loop_fixture.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/ts_stream.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using Bytes = std::vector<uint8_t>;

// Copies the bytes into the vector behind ctx, so a test can count and inspect the sections after
// the call has returned.
RMstatus collect(RMuint8* p, RMuint32 n, RMuint8*, RMuint32, void* ctx)
{
    static_cast<std::vector<Bytes>*>(ctx)->push_back(Bytes(p, p + n));
    return RM_OK;
}

// play_file() uses ASSERT, which on failure returns from the helper alone, so the calling test
// goes on with a null file.
class TarvoEvents : public TarvoLoopFixture {
   protected:
    DCCDemuxTask* task() { return static_cast<DCCDemuxTask*>(h_.pDemuxSource->source); }
    // A buffer of the pool holding bytes, through the send step.
    void send(const Bytes& b)
    {
        // The send step takes its input from buf and size_to_send, the same two fields that
        // tarvovideo_file_read() fills. The bytes must fit in one pool buffer.
        ASSERT_EQ(RUAGetBuffer(pool_, &dc_->buf, 0), RM_OK);
        std::copy(b.begin(), b.end(), dc_->buf);
        dc_->size_to_send = static_cast<RMuint32>(b.size());
        ASSERT_TRUE(tarvovideo_send_step(&h_));
    }
    // File input: no multicast address, the file open.
    void play_file(const std::string& path)
    {
        h_.demux_options.multicast_count = 0;
        h_.playback_options.linear_mode = 0;
        h_.file = RMOpenFile(path.c_str(), RM_FILE_OPEN_READ);
        ASSERT_NE(h_.file, nullptr);
    }
    void TearDown() override
    {
        // Tests that never open a file leave the handle null. The file is closed while the base
        // fixture is still set up.
        if (h_.file != nullptr) RMCloseFile(h_.file);
        TarvoLoopFixture::TearDown();
    }
};

TEST_F(TarvoEvents, DataReadyHandsTheOutputsWhatTheyHold)
{
    DCCDemuxTaskPidEntryProfile pp = {};
    // The PAT travels on PID 0, so the entry for that PID receives the packet sent below.
    pp.pid = 0;
    pp.enable = true;
    DCCDemuxTaskPidEntry* entry = nullptr;
    ASSERT_EQ(DCCOpenPidEntry(task(), &pp, &entry), RM_OK);
    std::vector<Bytes> sections;
    DCCDemuxOutputProfile op = {};
    op.kind = DCCDemuxOutput_data;
    op.data_type = EMhwlibDataType_PSI;
    op.pCallback = collect;
    op.pContext = &sections;
    DCCDemuxOutput* out = nullptr;
    ASSERT_EQ(DCCOpenDemuxOutput(task(), &op, &out), RM_OK);
    // The output gets data only through this connection, so it has to exist before the first send.
    ASSERT_EQ(DCCConnectOutputToPIDEntry(out, entry), RM_OK);
    const Bytes pat = ts_test::psi_packet(0, ts_test::pat_section(0, {{1, 0x1000}}));
    const RUAEvent ready = {demuxModule_, RMDemuxTaskEvent_OutputDataReady};

    send(pat);
    // Sending only leaves the section waiting in the output; the callback runs when the data-ready
    // event is processed.
    EXPECT_TRUE(sections.empty());
    ASSERT_EQ(process_demux_events(&h_, &ready), RM_OK);
    EXPECT_EQ(sections.size(), 1u);
    EXPECT_FALSE(tc_->pending_data_from_demux_output);

    // Events of other modules or masks are not the plug-in's.
    const RUAEvent other = {demuxModule_, 0x4}, foreign = {EMHWLIB_MODULE(AudioDecoder, 0), 0x10};
    // RM_PENDING says the event was not handled. The first event has the right module with another
    // mask, the second comes from the audio decoder.
    EXPECT_EQ(process_demux_events(&h_, &other), RM_PENDING);
    EXPECT_EQ(process_demux_events(&h_, &foreign), RM_PENDING);

    send(pat);
    // The injected error has to come back as the result of the event processing. The count staying
    // at 1 shows that the callback was not run for the second section.
    media_sdk_sim::fail("DCCReceiveDataFromDemuxOutput", RM_ERROR);
    CaptureStderr();
    EXPECT_EQ(process_demux_events(&h_, &ready), RM_ERROR);
    EXPECT_NE(GetCapturedStderr().find("RMLibPlayReceiveDataFromDemuxOutput"), std::string::npos);
    EXPECT_EQ(sections.size(), 1u);
    DCCCloseDemuxOutput(out);
    DCCClosePidEntry(entry);
}

TEST_F(TarvoEvents, NewPictureAfterTheBufferingReleasesTheDeferredCommands)
{
    // The picture event is taken from the decoder source that the profile callback fills in; the
    // module check below makes sure that its slot was really set.
    ASSERT_EQ(h_.profile.rmlibplay_get_video_decoder(h_.callback_context, &h_.pVideoSource), RM_OK);
    const RUAEvent picture = h_.pVideoSource->event[2];
    ASSERT_NE(picture.ModuleID, 0u);
    tc_->wait_new_picture = 1;
    h_.deferredCommandsMask = 0xC00;
    dc_->bufferize = 1;  // a picture while buffering releases nothing
    // The event counts as handled, RM_OK, even though buffering keeps both the wait and the
    // deferred mask as they were.
    EXPECT_EQ(process_demux_events(&h_, &picture), RM_OK);
    EXPECT_TRUE(tc_->wait_new_picture);
    EXPECT_EQ(h_.deferredCommandsMask, 0xC00u);
    dc_->bufferize = 0;
    EXPECT_EQ(process_demux_events(&h_, &picture), RM_OK);
    EXPECT_FALSE(tc_->wait_new_picture);
    EXPECT_EQ(h_.deferredCommandsMask, 0u);
}

TEST_F(TarvoEvents, FileEventWaitAddsUpItsConditions)
{
    TempBoardRoot root;
    root.write("/f.ts", "x");
    play_file(root.at("/f.ts"));
    // Every case starts from this state, worth 100000 us for the stopped clock. A case either adds
    // to it, as the awaited end of stream does with 10000 to make 110000, or forces the wait to 0.
    tc_->pmt_received = 1;  // with the STC stopped and no buffering: 100 ms
    struct Case {
        const char* what;
        void (*set)(demux_context*, tarvovideo_context*, RMLibPlayHandle*);
        RMuint32 us;
    } cases[] = {
        {"stopped clock", [](demux_context*, tarvovideo_context*, RMLibPlayHandle*) {}, 100000},
        {"buffering", [](demux_context* d, tarvovideo_context*, RMLibPlayHandle*) { d->bufferize = 1; }, 0},
        {"no PMT yet", [](demux_context*, tarvovideo_context* t, RMLibPlayHandle*) { t->pmt_received = 0; }, 0},
        {"waiting for a new picture",
         [](demux_context*, tarvovideo_context*, RMLibPlayHandle* h) {
             h->accurate_seek_state = RMLibPlayAccurateSeek_state_wait_for_new_picture;
         },
         0},
        {"end of stream awaited", [](demux_context* d, tarvovideo_context*, RMLibPlayHandle*) { d->wait_for_eos = 1; },
         110000},
        {"disk asleep",
         [](demux_context* d, tarvovideo_context*, RMLibPlayHandle*) { d->add_wait_disk_is_sleeping = 1; }, 110000},
        {"FIFO full", [](demux_context*, tarvovideo_context*, RMLibPlayHandle* h) { h->waitForFIFOReadyMask = 0x100; },
         110000},
        {"end of file", [](demux_context* d, tarvovideo_context*, RMLibPlayHandle*) { d->end_of_file = 1; }, 200000},
        {"pending data",
         [](demux_context*, tarvovideo_context* t, RMLibPlayHandle*) { t->pending_data_from_demux_output = 1; },
         400000},
        {"index being created",
         [](demux_context* d, tarvovideo_context*, RMLibPlayHandle*) {
             // Index creation wins over the other conditions: wait_for_eos alone gives 110000, but
             // together with it the result is 0.
             d->create_index2create = 1;
             d->wait_for_eos = 1;
         },
         0},
    };
    for (const Case& c : cases) {
        // Each case changes the shared contexts and the handle, so all three are copied first and
        // put back afterwards; otherwise the conditions would pile up from case to case.
        demux_context saved = *dc_;
        tarvovideo_context* savedT = static_cast<tarvovideo_context*>(malloc(sizeof *tc_));
        *savedT = *tc_;
        RMLibPlayHandle savedH = h_;
        c.set(dc_, tc_, &h_);
        EXPECT_EQ(tarvovideo_file_timeout(&h_), c.us) << c.what;
        *dc_ = saved;
        *tc_ = *savedT;
        free(savedT);
        h_ = savedH;
    }
    // The last restore left no other condition set, so without the 100000 us of the stopped clock
    // the sum is 0.
    RMSTCPlay(stc_);  // a running clock adds nothing
    EXPECT_EQ(tarvovideo_file_timeout(&h_), 0u);
    // The broadcast keeps its own wait: none.
    h_.demux_options.multicast_count = 1;
    ASSERT_EQ(insert_and_process_events(&h_), RM_OK);
    EXPECT_EQ(dc_->current_timeout, 0u);
}

TEST_F(TarvoEvents, FileIsReadInBuffersUntilItsEndAwaitsTheEndOfStream)
{
    TempBoardRoot root;
    // With reads of 32768 bytes, 40000 bytes make one full buffer and a rest of 7232.
    root.write("/f.ts", std::string(40000, 'G'));
    play_file(root.at("/f.ts"));
    ASSERT_TRUE(tarvovideo_file_read(&h_));
    EXPECT_EQ(dc_->size_to_send, 32768u);
    ASSERT_TRUE(tarvovideo_send_step(&h_));
    ASSERT_TRUE(tarvovideo_file_read(&h_));
    EXPECT_EQ(dc_->size_to_send, 40000u - 32768u);
    ASSERT_TRUE(tarvovideo_send_step(&h_));
    // A short read is not yet taken for the end of the file; only the next read, which gets no
    // bytes, sets the flag.
    EXPECT_FALSE(dc_->end_of_file);
    // The read at the end still succeeds, but leaves no buffer to send and starts the wait for the
    // end of stream.
    ASSERT_TRUE(tarvovideo_file_read(&h_));
    EXPECT_EQ(dc_->size_to_send, 0u);
    EXPECT_EQ(dc_->buf, nullptr);
    EXPECT_TRUE(dc_->end_of_file);
    EXPECT_TRUE(dc_->wait_for_eos);
    // Both totals are 32768 + 7232, so the empty read added nothing.
    EXPECT_EQ(sent_to_demux(), 40000u);
    EXPECT_EQ(h_.statistics.data_read, 40000u);
}

TEST_F(TarvoEvents, DiskSleepsWhileStoppedAndWakesWhenThePoolHasDrained)
{
    TempBoardRoot root;
    root.write("/f.ts", "x");
    play_file(root.at("/f.ts"));
    h_.playback_options.enable_disk_control = 1;
    h_.playback_options.disk_ctrl_low_level = 32768;
    h_.PlaybackStatus.state = RMFP_Playback_state_Stopped;
    // True means that the disk is asleep. The second call returns it again without another sleep
    // command, hence the single trace entry.
    EXPECT_TRUE(tarvovideo_disk_control(&h_));
    EXPECT_TRUE(tarvovideo_disk_control(&h_));
    EXPECT_EQ(media_sdk_sim::trace_count("disk sleeps"), 1);
    EXPECT_TRUE(dc_->add_wait_disk_is_sleeping);

    // Playing again: it sleeps on while two buffers are held or the end of
    // stream is awaited, and a failed resume is tried again.
    h_.PlaybackStatus.state = RMFP_Playback_state_Playing;
    // Two held buffers are enough to keep the disk asleep. After one is released, wait_for_eos is
    // the only thing left that does so.
    RMuint8* held[2] = {};
    for (auto*& b : held) ASSERT_EQ(RUAGetBuffer(pool_, &b, 0), RM_OK);
    EXPECT_TRUE(tarvovideo_disk_control(&h_));
    RUAReleaseBuffer(pool_, held[1]);
    dc_->wait_for_eos = 1;
    EXPECT_TRUE(tarvovideo_disk_control(&h_));
    dc_->wait_for_eos = 0;
    // The fault hits one call only: the first attempt fails and leaves the disk asleep, the next
    // one wakes it and clears the flag, although one buffer is still held.
    media_sdk_sim::fail("rmlibplay_resume_disk_if_sleeping", RM_ERROR);
    EXPECT_TRUE(tarvovideo_disk_control(&h_));
    EXPECT_EQ(media_sdk_sim::trace_count("disk resumes"), 0);
    EXPECT_FALSE(tarvovideo_disk_control(&h_));
    EXPECT_EQ(media_sdk_sim::trace_count("disk resumes"), 1);
    EXPECT_FALSE(dc_->add_wait_disk_is_sleeping);
    RUAReleaseBuffer(pool_, held[0]);
}

}  // namespace
