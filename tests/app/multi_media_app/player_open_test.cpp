/*
 * Drives the player through open, play and close on the simulated board and judges it by return
 * codes, play status, the SDK call trace, the number of HDMI threads and the display file. Each
 * test calls start() first, because it stores the configuration and sets up the player contexts
 * that an open needs. Playback then runs beside the test until a close sends quit or end_now()
 * lets the plug-in finish. Even after playback has ended by itself, the matching close is still
 * needed to stop the HDMI thread. Failures are injected after start(), so that the set-up itself
 * succeeds.
 */
#include <atomic>
#include <vector>

#include "app/multi_media_app/media_hooks.h"
#include "app/multi_media_app/player_internal.h"
#include "tests/app/multi_media_app/player_fixture.h"
#include "tests/app/multi_media_app/stdin_feed.h"

TEST_F(PlayerTest, VideoPlaysUntilClosedThroughOneQuit)
{
    start(1);
    // The open returns while playback goes on in its own task, so the running state can be checked
    // straight away.
    ASSERT_EQ(OpenTarvoVideo("239.1.2.3", 5000), eAV_OP_RET_SUCCESS);
    EXPECT_EQ(TarvoPlayerIsQuit(), eOS_FALSE);
    EXPECT_EQ(GetTarvoMediaPlayStatus(), TARVO_MEDIA_IS_PLAY_VIDEO);
    EXPECT_EQ(hdmi_threads(), 1);
    // The same kind again starts nothing; the other kind is refused.
    EXPECT_EQ(OpenTarvoVideo("239.1.2.3", 5000), eAV_OP_RET_SUCCESS);
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPOpenHandle"), 1);
    EXPECT_EQ(OpenTarvoAudio("239.1.2.4", 5002), eAV_OP_RET_FAILURE);
    EXPECT_EQ(CloseTarvoAudio(), eAV_OP_RET_FAILURE);

    testing::internal::CaptureStdout();
    EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_SUCCESS);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Command: quit RM_OK\n"), std::string::npos) << out;
    EXPECT_EQ(TarvoPlayerIsQuit(), eOS_TRUE);
    EXPECT_EQ(GetTarvoMediaPlayStatus(), TARVO_MEDIA_IS_PLAY_NONE);
    // The trace and the plug-in must agree: one quit sent, one quit received.
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPSendCommand 65"), 1);
    EXPECT_EQ(TestPlugin::quits(), 1);
    EXPECT_EQ(hdmi_threads(), 0);
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPMain 96"), 1);
    // Nothing plays: closing again sends nothing.
    EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_FAILURE);
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPSendCommand 65"), 1);
}

TEST_F(PlayerTest, AudioRunsOnItsOwnTemplateWithoutHdmiThread)
{
    start(2);
    ASSERT_EQ(OpenTarvoAudio("239.1.2.4", 5002), eAV_OP_RET_SUCCESS);
    EXPECT_EQ(hdmi_threads(), 0);
    EXPECT_EQ(OpenTarvoVideo("239.1.2.3", 5000), eAV_OP_RET_FAILURE);
    const multi_media_contex_type* run = gTarvoMediaPlayCtrlInfo.pRunMainAudioContext;
    // This is the number that RMFPMain shows in the trace at the end of this test; the video run
    // above shows 96 there.
    EXPECT_EQ(run->stream_type.application_type, 97u);
    EXPECT_EQ(run->pOptions.audio.PCMSamplingFrequency, 44100u);
    EXPECT_EQ(run->pOptions.playback.vcxo_index, -1);
    EXPECT_STREQ(run->pOptions.demux.multicast_address[0], "239.1.2.4");
    EXPECT_EQ(run->pOptions.demux.multicast_port[0], 5002);
    EXPECT_EQ(CloseTarvoAudio(), eAV_OP_RET_SUCCESS);
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPMain 97"), 1);
}

TEST_F(PlayerTest, DisplayFollowsTheConfiguredResolutionAndBoard)
{
    // One board set-up with the display state expected once video is open. picture is matched as a
    // piece of the JSON text, so key order and spacing count too.
    struct Case {
        uint8_t board;
        int resolution;
        bool hdmiAudio;
        bool adjust;
        const char* edid;  // "" when the board forces none
        int standard;
        const char* picture;
    };
    // In the fourth row, HDMI audio off and adjust on make start() store 1 | 2 = 3 in reserved2.
    // The file name then gets the _no_audio ending, and board 2 shows hue 1 and contrast 224
    // instead of the 0 and 128 of the row before. The last row, resolution 0, forces no file.
    const Case cases[] = {
        {1, 4, false, false, "hdmi1280_no_audio.bin", 112, "\"hue\": 1, \"contrast\": 224, \"saturation_blue\": 192"},
        {1, 9, true, false, "hdmi1080.bin", 97, "\"hue\": 1, \"contrast\": 224"},
        {2, 5, true, false, "hdmi1024.bin", 157, "\"hue\": 0, \"contrast\": 128, \"saturation_blue\": 128"},
        {2, 2, false, true, "hdmi1366_no_audio.bin", 171, "\"hue\": 1, \"contrast\": 224"},
        {0, 6, true, false, "hdmi800.bin", 97, "\"hue\": 0, \"contrast\": 0"},
        {4, 0, true, false, "", 97, "\"hue\": 1, \"contrast\": 224"},
    };
    // SetUp runs once for the whole table, so each round has to close its stream before the next
    // start(); otherwise the thread counts would not begin at zero.
    for (const Case& c : cases) {
        start(c.board, c.resolution, c.hdmiAudio, c.adjust);
        // The start-up programs 720p60.
        EXPECT_NE(root.read("/run/display.json").find("\"standard\": 112,"), std::string::npos);
        ASSERT_EQ(OpenTarvoVideo("239.1.2.3", 5000), eAV_OP_RET_SUCCESS);
        std::string json = root.read("/run/display.json");
        // An empty name gives a pair of quotes with nothing between them; another name gives the
        // full path below the temporary root.
        std::string edid = *c.edid ? "\"" + root.path() + "/opt/smp86xx/usr/etc/" + c.edid + "\"" : "\"\"";
        EXPECT_NE(json.find("\"edid_force_filename\": " + edid), std::string::npos) << json;
        EXPECT_NE(json.find("\"standard\": " + std::to_string(c.standard) + ","), std::string::npos) << json;
        EXPECT_NE(json.find(c.picture), std::string::npos) << json;
        // Board 0 is the one row where video plays without an HDMI thread.
        EXPECT_EQ(hdmi_threads(), c.board != 0 ? 1 : 0);
        EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_SUCCESS);
        EXPECT_EQ(hdmi_threads(), 0);
    }
}

TEST_F(PlayerTest, AddressTextsUpToFifteenCharacters)
{
    start(1);
    EXPECT_EQ(OpenTarvoVideo(nullptr, 5000), eAV_OP_RET_FAILURE);
    EXPECT_EQ(OpenTarvoVideo("239.255.255.2500", 5000), eAV_OP_RET_FAILURE);
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPOpenHandle"), 0);
    ASSERT_EQ(OpenTarvoVideo("239.255.255.250", 5000), eAV_OP_RET_SUCCESS);
    EXPECT_STREQ(gTarvoMediaPlayCtrlInfo.pRunMainVideoContext->pOptions.demux.multicast_address[0], "239.255.255.250");
    EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_SUCCESS);
}

TEST_F(PlayerTest, AnEndedPlayerClosesAtOnceAndStopsTheHdmiThread)
{
    start(3);
    ASSERT_EQ(OpenTarvoVideo("239.1.2.3", 5000), eAV_OP_RET_SUCCESS);
    // The plug-in now returns by itself, without a quit command.
    TestPlugin::end_now() = true;
    wait_until_quit();
    // The quit flag and the play status are separate: the flag is already up, but the status stays
    // on video until the close.
    EXPECT_EQ(GetTarvoMediaPlayStatus(), TARVO_MEDIA_IS_PLAY_VIDEO);
    EXPECT_EQ(hdmi_threads(), 1);
    EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_SUCCESS);
    // With playback over there is nobody to receive a quit, so the close skips the command and
    // still clears up the HDMI thread.
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPSendCommand 65"), 0);
    EXPECT_EQ(hdmi_threads(), 0);
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPCloseHandle"), 1);
}

TEST_F(PlayerTest, AFailedOpenHandleLeavesThePlayerClosed)
{
    start(1);
    // The injected error is used up by one call, which is why the second open below works without
    // a reset.
    media_sdk_sim::fail("RMFPOpenHandle", RM_ERROR);
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenTarvoVideo("239.1.2.3", 5000), eAV_OP_RET_FAILURE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Open handle error (RM_ERROR)"), std::string::npos);
    EXPECT_EQ(TarvoPlayerIsQuit(), eOS_TRUE);
    EXPECT_EQ(GetTarvoMediaPlayStatus(), TARVO_MEDIA_IS_PLAY_NONE);
    EXPECT_EQ(hdmi_threads(), 0);
    EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_FAILURE);
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPSendCommand 65"), 0);
    // The next open works.
    ASSERT_EQ(OpenTarvoVideo("239.1.2.3", 5000), eAV_OP_RET_SUCCESS);
    EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_SUCCESS);
}

namespace {
// Returns at once. The table can fill up with such tasks because a finished one keeps its slot
// until VosDelTask.
void* no_op_task(void*)
{
    return nullptr;
}
}  // namespace

TEST_F(PlayerTest, APlayerTaskThatCannotStartStopsTheHdmiThreadAgain)
{
    start(1);
    // Fill the runtime layer's task table.
    std::vector<tVosTid> held;
    // Runs until the first refusal, so the test does not depend on the size of the table. The ids
    // are kept to free the slots again.
    for (;;) {
        tVosTid tid = 0;
        if (VosNewTask(no_op_task, nullptr, eOD_PRIO_LOW, 0, &tid) != eOD_RET_SUCCESS) break;
        held.push_back(tid);
    }
    testing::internal::CaptureStdout();
    eAvOpRet rc = OpenTarvoVideo("239.1.2.3", 5000);
    std::string out = testing::internal::GetCapturedStdout();
    for (tVosTid tid : held) VosDelTask(tid);
    EXPECT_EQ(rc, eAV_OP_RET_FAILURE);
    EXPECT_NE(out.find("Error:  Start VorbisDecoerTaskId fail! \r\n"), std::string::npos) << out;
    // One creation in the trace but no thread left: the HDMI thread is started before the player
    // task, so the failed open has to stop it and close the handle again.
    EXPECT_EQ(media_sdk_sim::trace_count("RMCreateThreadWithPriority HDMIUpdateThread"), 1);
    EXPECT_EQ(hdmi_threads(), 0);
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPCloseHandle"), 1);
    EXPECT_EQ(TarvoPlayerIsQuit(), eOS_TRUE);
    EXPECT_EQ(GetTarvoMediaPlayStatus(), TARVO_MEDIA_IS_PLAY_NONE);
    EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_FAILURE);
}

TEST_F(PlayerTest, AnHdmiThreadThatCannotStartLeavesPlaybackRunning)
{
    start(1);
    // Losing the HDMI thread is not fatal: the open still succeeds, and the close has to manage
    // with no thread to stop.
    media_sdk_sim::fail("RMCreateThreadWithPriority", RM_ERROR);
    ASSERT_EQ(OpenTarvoVideo("239.1.2.3", 5000), eAV_OP_RET_SUCCESS);
    EXPECT_EQ(hdmi_threads(), 0);
    EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_SUCCESS);
}

namespace {
// Atomic because the hook can run on the player's task while the test reads the count. It is not
// reset, so a second test using it would have to clear it first.
std::atomic<int> g_kills{0};
void count_kill()
{
    g_kills++;
}
}  // namespace

TEST_F(PlayerTest, AFailedPlaybackLoopEndsTheProcessThroughTheHook)
{
    start(1);
    MediaHooks hooks = {};
    // This hook just counts, so the failed playback loop does not take the test process down with
    // it.
    hooks.killProcess = count_kill;
    media_set_hooks(hooks);
    TestPlugin::result() = RM_ERROR;
    testing::internal::CaptureStdout();
    ASSERT_EQ(OpenTarvoAudio("239.1.2.4", 5002), eAV_OP_RET_SUCCESS);
    TestPlugin::end_now() = true;
    // The checks below rely on the error message and the hook call coming before the quit flag is
    // raised.
    wait_until_quit();
    std::string out = testing::internal::GetCapturedStdout();
    // Put back before the checks, so that count_kill does not stay installed for later tests.
    media_set_hooks(MediaHooks{});
    EXPECT_EQ(g_kills, 1);
    EXPECT_NE(out.find("Error:  close handle error (RM_ERROR)\r\n"), std::string::npos) << out;
    EXPECT_EQ(CloseTarvoAudio(), eAV_OP_RET_SUCCESS);
}

TEST_F(PlayerTest, AFailedStartUpLeavesThePlayerUnusable)
{
    start(1);
    // start() has already set up the contexts, so the null pointers below show that a failed
    // second start-up drops the earlier ones as well.
    media_sdk_sim::fail("DCCInitChainEx", RM_ERROR);
    testing::internal::CaptureStderr();
    EXPECT_EQ(InitTarvoMediaPlayCrtlInfo(), eAV_OP_RET_FAILURE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot initialize display chain (RM_ERROR)"),
              std::string::npos);
    EXPECT_EQ(gTarvoMediaPlayCtrlInfo.pMainVideoContext, nullptr);
    EXPECT_EQ(gTarvoMediaPlayCtrlInfo.pRunMainAudioContext, nullptr);
    EXPECT_EQ(OpenTarvoVideo("239.1.2.3", 5000), eAV_OP_RET_FAILURE);
    EXPECT_EQ(OpenTarvoAudio("239.1.2.3", 5000), eAV_OP_RET_FAILURE);
    // The board's SDK instance stays.
    EXPECT_NE(gpRUAP, nullptr);
}

TEST_F(PlayerTest, StandbyAndWakeUpKeysStopAndRestartTheDisplay)
{
    start(1);
    root.write("/proc/tangoxfreq/standby", "");
    ASSERT_EQ(OpenTarvoVideo("239.1.2.3", 5000), eAV_OP_RET_SUCCESS);
    multi_media_contex_type* run = gTarvoMediaPlayCtrlInfo.pRunMainVideoContext;
    ASSERT_EQ(hdmi_threads(), 1);
    // Makes the key reader take its keys from piped standard input, which StdinFeed supplies.
    global_use_term = 0;
    RMFPPlaybackCommand cmd;
    {
        StdinFeed in;
        in.now("b\n");
        // The answer is RM_PENDING even though the key was acted on; the effect shows in the
        // display state checked below.
        EXPECT_EQ(_get_command(run, 1, &cmd, 100000), RM_PENDING);
    }
    EXPECT_EQ(hdmi_threads(), 0);
    EXPECT_EQ(media_sdk_sim::trace_count("rmoutput_display_close"), 1);
    EXPECT_EQ(run->pHWLib, nullptr);
    // The running context and the main one both hold this pointer, so both have to be cleared when
    // the display closes, or one would keep a pointer to a closed display.
    EXPECT_EQ(gTarvoMediaPlayCtrlInfo.pMainVideoContext->pHWLib, nullptr);
    EXPECT_EQ(root.read("/proc/tangoxfreq/standby"), "standby\n");
    {
        StdinFeed in;
        in.now("B\n");
        EXPECT_EQ(_get_command(run, 1, &cmd, 100000), RM_PENDING);
    }
    global_use_term = 1;
    EXPECT_EQ(hdmi_threads(), 1);
    EXPECT_NE(run->pHWLib, nullptr);
    // Waking up opens the display anew, and the audio context must get the same dh_info as the
    // running video, or a later audio open would work with the old one.
    EXPECT_EQ(gTarvoMediaPlayCtrlInfo.pMainAudioContext->dh_info, run->dh_info);
    EXPECT_NE(root.read("/run/display.json").find("\"applies\": 1,"), std::string::npos);
    EXPECT_EQ(CloseTarvoVideo(), eAV_OP_RET_SUCCESS);
    EXPECT_EQ(hdmi_threads(), 0);
}
