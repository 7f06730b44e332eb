/*
 * Tests the path of a playback command and the simulated SDK objects around it. RMFPSendCommand
 * puts commands in a handle's queue, RMFPMain runs the plug-in registered for the stream type, and
 * the plug-in takes them out; a separate test feeds rmlibplay_process_command directly and checks
 * which action callbacks it calls. Plug-in mains and callbacks are plain functions, so they report
 * through the globals g_found and g_action, which a test clears before the step it checks. The
 * simulator's plug-ins, trace and clock are shared by the whole process and have to be reset or
 * put back. The last two tests check the STC arithmetic and the buffer pool limits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/media_sdk/media_sdk.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/test_plugin.h"

namespace {

// Gives each test an open RUA instance and an initialised profile and options. No handle is opened
// here, since the tests differ in when they open and close it.
class Rmfp : public testing::Test {
   protected:
    void SetUp() override
    {
        unsetenv("BOARD_ROOT");
        media_sdk_sim::reset();
        TestPlugin::reset();
        ASSERT_EQ(RUACreateInstance(&rua, 0), RM_OK);
        memset(&profile, 0, sizeof profile);
        // Has to stand after the memset and before RMFPInitProfile, which refuses a profile with
        // another magic.
        profile.magic = RMmagic("01pf");
        ASSERT_EQ(RMFPInitProfile(&profile), RM_OK);
        profile.pRUA = rua;
        profile.callback_context = this;
        ASSERT_EQ(RMFPInitOptions(&options), RM_OK);
    }
    void TearDown() override
    {
        media_sdk_sim::reset();
        RUADestroyInstance(rua);
    }

    struct RUA* rua = nullptr;
    struct RMFPProfile profile;
    struct RMFPOptions options;
};

}  // namespace

// RMFPMain returns only when the plug-in ends, so it runs on a second thread while this one sends
// the Quit and waits for its completion.
TEST_F(Rmfp, QuitThroughTheQueueReachesThePluginsQuitAction)
{
    media_sdk_sim::set_plugin(RMFP_application_type_TARVO_VIDEO, TestPlugin::main);
    struct RMFPHandle* h = nullptr;
    ASSERT_EQ(RMFPOpenHandle(&profile, &h), RM_OK);
    RMFPStreamType type = {RMFP_application_type_TARVO_VIDEO};
    // Starts as an error, so that only a real return of RMFPMain can pass. The player thread
    // writes it and this one reads it after join(), so it needs no lock.
    RMstatus mainStatus = RM_ERROR;
    std::thread player([&] { mainStatus = RMFPMain(h, nullptr, &type, &options); });
    while (TestPlugin::started() == 0) std::this_thread::yield();

    // The loop above has seen the plug-in start, so the Quit reaches a running playback and does
    // not merely lie in the queue before it.
    RMFPPlaybackCommand quit = {};
    quit.command = RMFP_Playback_command_Quit;
    ASSERT_EQ(RMFPSendCommand(h, &quit), RM_OK);
    RMFPCommandStatus status = {};
    // The time-out is only an upper bound; the wait ends as soon as the plug-in has answered the
    // Quit.
    EXPECT_EQ(RMFPWaitForCommandCompletion(h, &status, 10000), RM_OK);
    EXPECT_EQ(status.lastCommand.command, static_cast<RMuint32>(RMFP_Playback_command_Quit));
    EXPECT_EQ(status.lastCommandStatus, RM_OK);
    player.join();
    EXPECT_EQ(mainStatus, RM_OK);
    EXPECT_EQ(TestPlugin::quits(), 1);
    EXPECT_EQ(RMFPCloseHandle(h), RM_OK);
    // Counted before the further send below, so the trace holds just the one Quit.
    EXPECT_EQ(media_sdk_sim::trace_count("RMFPSendCommand 65"), 1);
    // A closed handle takes nothing more.
    EXPECT_EQ(RMFPSendCommand(h, &quit), RM_ERROR);
    EXPECT_EQ(RMFPWaitForCommandCompletion(h, &status, 1), RM_ERROR);
}

// With end_now set the plug-in returns by itself, so RMFPMain can run on this thread. Commands
// sent afterwards have no plug-in to take them and must be completed by the framework: Quit with
// RM_OK, Pause with RM_ERROR.
TEST_F(Rmfp, CommandsLeftWhenThePlaybackEndsCompleteAtOnce)
{
    media_sdk_sim::set_plugin(RMFP_application_type_TARVO_AUDIO, TestPlugin::main);
    struct RMFPHandle* h = nullptr;
    ASSERT_EQ(RMFPOpenHandle(&profile, &h), RM_OK);
    TestPlugin::end_now() = true;
    RMFPStreamType type = {RMFP_application_type_TARVO_AUDIO};
    ASSERT_EQ(RMFPMain(h, nullptr, &type, &options), RM_OK);
    // Quit has reached its goal; a pause cannot be carried out any more.
    RMFPPlaybackCommand c = {};
    c.command = RMFP_Playback_command_Quit;
    ASSERT_EQ(RMFPSendCommand(h, &c), RM_OK);
    c.command = RMFP_Playback_command_Pause;
    ASSERT_EQ(RMFPSendCommand(h, &c), RM_OK);
    // Closing the handle first (as the player task may) keeps the completions.
    ASSERT_EQ(RMFPCloseHandle(h), RM_OK);
    EXPECT_EQ(RMFPSendCommand(h, &c), RM_ERROR);
    RMFPCommandStatus status = {};
    // Completions come out in the order of sending, the Quit's first. Time-out 0 shows that they
    // were ready before the wait, although the handle is closed by now.
    ASSERT_EQ(RMFPWaitForCommandCompletion(h, &status, 0), RM_OK);
    EXPECT_EQ(status.lastCommandStatus, RM_OK);
    ASSERT_EQ(RMFPWaitForCommandCompletion(h, &status, 0), RM_OK);
    EXPECT_EQ(status.lastCommandStatus, RM_ERROR);
    // Both completions are used up, so a third wait fails instead of repeating the last one.
    EXPECT_EQ(RMFPWaitForCommandCompletion(h, &status, 0), RM_ERROR);
    // Closing twice is reported by a status of its own; the wait above on the closed handle gave
    // plain RM_ERROR.
    EXPECT_EQ(RMFPCloseHandle(h), RM_FATALINVALIDPOINTER);
}

TEST_F(Rmfp, HandlesNeedTheProfileMagicAndAPlugin)
{
    struct RMFPHandle* h = nullptr;
    // A copy of the initialised profile, so the magic is the only thing that can make the calls
    // below fail.
    struct RMFPProfile bad = profile;
    bad.magic = RMmagic("01pl");
    EXPECT_EQ(RMFPOpenHandle(&bad, &h), RM_ERROR);
    EXPECT_EQ(RMFPInitProfile(&bad), RM_ERROR);
    // The injected failure serves one call: the same open succeeds right after it.
    media_sdk_sim::fail("RMFPOpenHandle", RM_FATALOUTOFMEMORY);
    EXPECT_EQ(RMFPOpenHandle(&profile, &h), RM_FATALOUTOFMEMORY);
    ASSERT_EQ(RMFPOpenHandle(&profile, &h), RM_OK);
    // Type 96 without a plug-in main in the profile, and an unknown type.
    RMFPStreamType type = {RMFP_application_type_TARVO_VIDEO};
    // This run fails for want of a plug-in but leaves the handle usable; the run with type 5 below
    // uses the same one.
    EXPECT_EQ(RMFPMain(h, nullptr, &type, &options), RM_ERROR);
    type.application_type = 5;
    // The number itself is not checked against a fixed list: once a plug-in is registered for type
    // 5, it runs.
    media_sdk_sim::set_plugin(5, TestPlugin::main);
    TestPlugin::end_now() = true;
    EXPECT_EQ(RMFPMain(h, nullptr, &type, &options), RM_OK);
    EXPECT_EQ(RMFPCloseHandle(h), RM_OK);
    EXPECT_EQ(RMFPCloseHandle(h), RM_FATALINVALIDPOINTER);
}

namespace {

// Records which action a command reached, with its arguments.
std::string g_action;
// Like the other fakes, appends its name and arguments with a closing semicolon, so one string
// shows both which actions ran and in what order, as in "speed 4/1;play 31;". Arguments left
// unnamed are not checked.
RMstatus act_play(RMLibPlayHandle*, RMuint32 mask, RMuint32)
{
    g_action += "play " + std::to_string(mask) + ";";
    return RM_OK;
}
RMstatus act_pause(RMLibPlayHandle*, RMuint32)
{
    g_action += "pause;";
    return RM_OK;
}
RMstatus act_stop(RMLibPlayHandle*, RMuint32, RMuint32 type)
{
    g_action += "stop " + std::to_string(type) + ";";
    return RM_OK;
}
RMstatus act_speed(RMLibPlayHandle*, RMint32 n, RMuint32 m)
{
    g_action += "speed " + std::to_string(n) + "/" + std::to_string(m) + ";";
    return RM_OK;
}
// Keeps the sign of n, so a backward I-frame play shows as "iframe -4/1;", unlike the STC speed
// that goes with it.
RMstatus act_iframe(RMLibPlayHandle*, RMint32 n, RMuint32 m)
{
    g_action += "iframe " + std::to_string(n) + "/" + std::to_string(m) + ";";
    return RM_OK;
}
RMstatus act_normal(RMLibPlayHandle*)
{
    g_action += "normal;";
    return RM_OK;
}
RMstatus act_bufferize(RMLibPlayHandle*, RMuint32)
{
    g_action += "bufferize;";
    return RM_OK;
}
RMstatus act_audio(RMLibPlayHandle*, RMint32 id)
{
    g_action += "audio " + std::to_string(id) + ";";
    return RM_OK;
}
RMstatus act_seek(RMLibPlayHandle*, RMuint32 type, RMuint32 to, RMuint32)
{
    g_action += "seek " + std::to_string(type) + " " + std::to_string(to) + ";";
    return RM_OK;
}
RMstatus act_delay(RMLibPlayHandle*, RMint32 v, RMint32 a)
{
    g_action += "delay " + std::to_string(v) + " " + std::to_string(a) + ";";
    return RM_OK;
}

}  // namespace

namespace {

// What a plug-in run found: the commands it could take with the I-frame
// commands deferred, then without; the indexes the framework handed over.
struct FoundInRun {
    // What take_all got while the mask was set, then what it got after the mask was cleared.
    std::vector<RMuint32> deferred, released;
    bool index = false, liteIndex = false;
    // Stays 0 when the plug-in was handed no index.
    RMuint32 entries = 0;
} g_found;

// Polls with time-out 0 and stops at the first status other than RM_OK. Commands held back by the
// handle's mask therefore end the loop but stay in the queue for a later call.
std::vector<RMuint32> take_all(RMLibPlayHandle* h)
{
    std::vector<RMuint32> taken;
    RMFPPlaybackCommand c = {};
    while (rmlibplay_get_command(h, &c, 0) == RM_OK) taken.push_back(c.command);
    return taken;
}

// Stands in for a plug-in and plays nothing: it notes what the handle carries and empties the
// queue in two passes. RMFPMain runs it on the calling thread, so the test can read g_found once
// RMFPMain has returned.
RMstatus probe_main(RMLibPlayHandle* h)
{
    g_found.index = h->pIndexHandle != nullptr;
    g_found.liteIndex = h->pLiteIndexHandle != nullptr;
    // The entry count may be asked only of an index that was handed over, hence the null check.
    if (h->pIndexHandle != nullptr) g_found.entries = RMMpegSystemIndex_get_entry_count(h->pIndexHandle);
    // Sets bits 10 and 11. The deferral test expects IForward and IBackward to be held back under
    // this mask while Play gets through.
    h->deferredCommandsMask = 0xC00;
    g_found.deferred = take_all(h);
    h->deferredCommandsMask = 0;
    g_found.released = take_all(h);
    return RM_OK;  // the indexes are left to the framework
}

}  // namespace

// All three commands are queued before the plug-in starts. With the mask set, Play is taken
// although IForward stands ahead of it, so a deferred command must not block those behind it. Once
// the mask is 0 the two others come out in their old order.
TEST_F(Rmfp, DeferredIFrameCommandsWaitInTheQueue)
{
    media_sdk_sim::set_plugin(RMFP_application_type_TARVO_VIDEO, probe_main);
    struct RMFPHandle* h = nullptr;
    ASSERT_EQ(RMFPOpenHandle(&profile, &h), RM_OK);
    for (RMuint32 code :
         {RMFP_Playback_command_IForward, RMFP_Playback_command_Play, RMFP_Playback_command_IBackward}) {
        RMFPPlaybackCommand c = {};
        c.command = code;
        ASSERT_EQ(RMFPSendCommand(h, &c), RM_OK);
    }
    RMFPStreamType type = {RMFP_application_type_TARVO_VIDEO};
    // An earlier test may have left its findings in this global.
    g_found = {};
    ASSERT_EQ(RMFPMain(h, nullptr, &type, &options), RM_OK);
    EXPECT_EQ(g_found.deferred, (std::vector<RMuint32>{RMFP_Playback_command_Play}));
    EXPECT_EQ(g_found.released,
              (std::vector<RMuint32>{RMFP_Playback_command_IForward, RMFP_Playback_command_IBackward}));
    EXPECT_EQ(RMFPCloseHandle(h), RM_OK);
}

// Runs the plug-in once per case on the same handle and file. An index is handed over only when it
// can be read and a file is played; the lite index also needs its option. A bad or missing index
// does not fail the run, since RMFPMain returns RM_OK in every case.
TEST_F(Rmfp, PlayedFileIndexesAreHandedToThePlugin)
{
    TempBoardRoot root;
    root.write("/f.ts", "stream");
    root.write("/bad.idx", "not an index");
    // "RMSI", version 1, one entry {PTS 9000, offset 376}.
    std::string entry = {'R', 'M', 'S', 'I', 1, 0, 0, 0, 0x28, 0x23, 0, 0, 0, 0, 0, 0, 0x78, 1, 0, 0, 0, 0, 0, 0};
    // Built from single characters because most of them are zero, which a plain C string would cut
    // short. The 24 bytes are 8 of header and two little-endian 8-byte numbers: 0x28 0x23 is
    // 0x2328 = 9000, and 0x78 0x01 is 0x178 = 376.
    root.write("/f.idx", entry);
    media_sdk_sim::set_plugin(RMFP_application_type_TARVO_VIDEO, probe_main);
    struct RMFPHandle* h = nullptr;
    ASSERT_EQ(RMFPOpenHandle(&profile, &h), RM_OK);
    RMFPStreamType type = {RMFP_application_type_TARVO_VIDEO};
    // Opened once for all cases. The framework closes the indexes after a run, but this file stays
    // the test's to close.
    RMfile file = RMOpenFile(root.at("/f.ts").c_str(), RM_FILE_OPEN_READ);
    ASSERT_NE(file, nullptr);
    struct Case {
        const char* index;
        bool lite, withFile;
        bool gotIndex, gotLite;
    } cases[] = {
        {"/f.idx", true, true, true, true},     {"/f.idx", false, true, true, false},
        {"/bad.idx", true, true, false, false}, {"/none.idx", true, true, false, false},
        {"/f.idx", true, false, false, false},  // no played file
    };
    for (const Case& c : cases) {
        std::string path = root.at(c.index);
        // The options hold a bare pointer, so path has to live until RMFPMain has returned.
        options.demux.index_file_name = path.c_str();
        options.playback.liteindex_enable = c.lite;
        // Starts the trace afresh, so the close counts below belong to this run alone. The plug-in
        // is registered again after it.
        media_sdk_sim::reset();
        media_sdk_sim::set_plugin(RMFP_application_type_TARVO_VIDEO, probe_main);
        g_found = {};
        // Without a file the valid index is not handed over either, which the last case checks.
        ASSERT_EQ(RMFPMain(h, c.withFile ? file : nullptr, &type, &options), RM_OK);
        EXPECT_EQ(g_found.index, c.gotIndex) << c.index;
        EXPECT_EQ(g_found.liteIndex, c.gotLite) << c.index;
        // The one entry written above must be found, which shows that the file was parsed and not
        // merely opened.
        EXPECT_EQ(g_found.entries, c.gotIndex ? 1u : 0u) << c.index;
        // What the plug-in left is closed after its run.
        EXPECT_EQ(media_sdk_sim::trace_count("RMMpegSystemIndex_close"), c.gotIndex ? 1 : 0) << c.index;
        EXPECT_EQ(media_sdk_sim::trace_count("RMLiteIndex_close"), c.gotLite ? 1 : 0) << c.index;
    }
    // The last case's path string is gone, so the pointer to it must not stay in the options.
    options.demux.index_file_name = nullptr;
    RMCloseFile(file);
    EXPECT_EQ(RMFPCloseHandle(h), RM_OK);
}

// Calls the dispatcher without queue, plug-in or RUA. One handle serves all the commands because
// part of what is tested is the state it keeps from one to the next.
TEST(RmlibplayActions, PlaybackCommandsMapToTheirActions)
{
    RMLibPlayBasicActionCallbacks actions = {};
    RMLibPlayHandle h = {};
    h.pBasicActions = &actions;
    // Needs pBasicActions set already. The fakes go in after it, so that they replace whatever it
    // may have put in those places.
    ASSERT_EQ(rmlibplay_process_command_fill_common(&h), RM_OK);
    actions.play = act_play;
    actions.pause = act_pause;
    actions.stop = act_stop;
    actions.set_stc_speed = act_speed;
    actions.demux_iframe = act_iframe;
    actions.demux_normal = act_normal;
    actions.bufferize = act_bufferize;
    actions.switch_audio = act_audio;
    actions.seek = act_seek;
    actions.apply_delay_to_outputs = act_delay;

    // In order: the handle's I-frame play and playback state carry over.
    struct Case {
        RMuint32 command;
        // Speed as N over M; negative N plays backwards.
        RMint32 N;
        RMuint32 M;
        RMstatus status;
        const char* actions;
    };
    // Rows depend on those before them. IBackward at -4/1 starts I-frame play and sets the STC to
    // the magnitude, 4/1; the next Play therefore sends "normal;" first, and the Resume after it
    // no longer does. Play at 4/1 sets the speed before playing, while 1/1 sends no speed. Known
    // commands without an action here, such as Quit, give RM_NOT_IMPLEMENTED, and the unknown code
    // 80 gives RM_INVALID_COMMAND.
    const Case cases[] = {
        {RMLibPlay_command_type_Init, 1, 1, RM_OK, "bufferize;"},
        {RMLibPlay_command_type_Init, 2, 1, RM_OK, "bufferize;speed 2/1;"},
        {RMLibPlay_command_type_Init_With_No_Actions, 1, 1, RM_OK, ""},
        {RMLibPlay_command_type_EndBuffering, 1, 1, RM_OK, "play 31;"},
        {RMFP_Playback_command_Play, 1, 1, RM_OK, "play 31;"},
        {RMFP_Playback_command_Play, 4, 1, RM_OK, "speed 4/1;play 31;"},
        {RMFP_Playback_command_Pause, 0, 0, RM_OK, "pause;"},
        {RMFP_Playback_command_Resume, 0, 0, RM_OK, "play 31;"},
        {RMFP_Playback_command_Stop, 0, 0, RM_OK, "stop 1;"},
        {RMFP_Playback_command_Seek, 0, 0, RM_OK, "seek 72 10000;"},
        {RMFP_Playback_command_IBackward, -4, 1, RM_OK, "iframe -4/1;speed 4/1;"},
        {RMFP_Playback_command_Play, 1, 1, RM_OK, "normal;play 31;"},
        {RMFP_Playback_command_Resume, 0, 0, RM_OK, "play 31;"},
        {RMFP_Playback_command_SilentForward, 2, 1, RM_OK, "speed 2/1;"},
        {RMFP_Playback_command_SwitchAudio, 0, 0, RM_OK, "audio 3;"},
        {RMFP_Playback_command_ApplyDelayToOutputs, 0, 0, RM_OK, "delay 1000 3000;"},
        {RMFP_Playback_command_Debug, 0, 0, RM_OK, ""},
        {RMFP_Playback_command_NextPicture, 0, 0, RM_NOT_IMPLEMENTED, ""},
        {RMFP_Playback_command_Quit, 0, 0, RM_NOT_IMPLEMENTED, ""},
        {RMFP_Playback_command_ReconfigureOutports, 0, 0, RM_NOT_IMPLEMENTED, ""},
        {80, 0, 0, RM_INVALID_COMMAND, ""},
    };
    // Every field is filled for every command, so the recorded string also shows that a command
    // uses its own field: the seek takes 10000, the audio switch 3, and the delay 1000 for video
    // before 3000 for audio.
    for (const Case& c : cases) {
        RMFPPlaybackCommand cmd = {};
        cmd.command = c.command;
        cmd.speed = {c.N, c.M};
        cmd.stop_type = RMFP_stop_type_blackframe;
        cmd.seek.type = RMFP_seek_forward;
        cmd.seek.target = 10000;
        cmd.stream_id = 3;
        cmd.delay.video_ms = 1000;
        cmd.delay.audio_ms = 3000;
        // Cleared for each row, so that actions of the previous command cannot hide a missing one.
        g_action.clear();
        EXPECT_EQ(rmlibplay_process_command(&h, &cmd), c.status) << c.command;
        EXPECT_EQ(g_action, c.actions) << c.command;
    }

    // A stopped file plays again from its start, buffered first; a stopped
    // stream without a file just plays.
    RMFPPlaybackCommand stop = {};
    stop.command = RMFP_Playback_command_Stop;
    RMFPPlaybackCommand play = {};
    play.command = RMFP_Playback_command_Play;
    play.speed = {1, 1};
    ASSERT_EQ(rmlibplay_process_command(&h, &stop), RM_OK);
    // Drops the stop's own action; the string compared below is the play's alone.
    g_action.clear();
    EXPECT_EQ(rmlibplay_process_command(&h, &play), RM_OK);
    EXPECT_EQ(g_action, "play 31;");
    // The same stop and play are repeated on the same handle, so the file is the only difference
    // between the two results.
    h.file = RMOpenFile("/dev/null", RM_FILE_OPEN_READ);
    ASSERT_NE(h.file, nullptr);
    ASSERT_EQ(rmlibplay_process_command(&h, &stop), RM_OK);
    g_action.clear();
    EXPECT_EQ(rmlibplay_process_command(&h, &play), RM_OK);
    EXPECT_EQ(g_action, "seek 30 0;bufferize;play 31;");
    RMCloseFile(h.file);
}

namespace {
// Time in microseconds, moved by the test alone, so the expected STC values are exact.
RMuint64 g_now_us = 0;
RMuint64 fake_now()
{
    return g_now_us;
}
}  // namespace

// Follows one STC through stop, play, double speed and pause. At 90 kHz half a second is 45000
// ticks, so 90000 becomes 135000; 0.1 s at speed 2/1 adds 2 * 9000 and gives 153000.
TEST(Stc, Runs90kHzFromTheSdkClockAtItsSpeed)
{
    // Set before the STC is opened, so that it sees no other time, and put back at the end because
    // the clock is shared by the process.
    media_sdk_sim::set_clock(fake_now);
    g_now_us = 5000000;
    struct RMSTC* stc = nullptr;
    ASSERT_EQ(RMSTCOpen(&stc), RM_OK);
    ASSERT_EQ(RMSTCSetTime(stc, 90000, 90000), RM_OK);  // 1 s
    RMint64 t = 0;
    g_now_us += 500000;
    ASSERT_EQ(RMSTCGetTime(stc, &t, 90000), RM_OK);
    EXPECT_EQ(t, 90000);  // stopped until played
    ASSERT_EQ(RMSTCPlay(stc), RM_OK);
    g_now_us += 500000;
    ASSERT_EQ(RMSTCGetTime(stc, &t, 90000), RM_OK);
    EXPECT_EQ(t, 135000);
    // The third argument is the unit of the answer, not of the STC: 135000 / 90000 s is 1500 in
    // thousandths.
    ASSERT_EQ(RMSTCGetTime(stc, &t, 1000), RM_OK);
    EXPECT_EQ(t, 1500);
    // The new speed counts from this moment; the 135000 ticks already run are not scaled again.
    ASSERT_EQ(RMSTCSetSpeed(stc, 2, 1), RM_OK);
    g_now_us += 100000;
    ASSERT_EQ(RMSTCGetTime(stc, &t, 90000), RM_OK);
    EXPECT_EQ(t, 135000 + 18000);
    ASSERT_EQ(RMSTCPause(stc), RM_OK);
    g_now_us += 1000000;
    ASSERT_EQ(RMSTCGetTime(stc, &t, 90000), RM_OK);
    // The second that passed during the pause adds nothing.
    EXPECT_EQ(t, 153000);
    // Speed 0 is refused; an STC is halted with RMSTCPause.
    EXPECT_EQ(RMSTCSetSpeed(stc, 0, 1), RM_INVALID_PARAMETER);
    RMSTCClose(stc);
    media_sdk_sim::set_clock(nullptr);
}

// An area of 4 * 4096 bytes yields exactly four buffers of 1 << 12 = 4096 bytes. The test takes
// them all, sends from one and gives one back.
TEST(RuaPools, BuffersComeFromTheAreaAndRunOut)
{
    struct RUA* rua = nullptr;
    ASSERT_EQ(RUACreateInstance(&rua, 0), RM_OK);
    RMuint32 area = RUAMalloc(rua, 0, 57, 4 * 4096);
    ASSERT_NE(area, 0u);
    struct RUABufferPool* pool = nullptr;
    // Asks for twice what was allocated, so the pool is refused before it could hand out memory
    // past the area.
    EXPECT_EQ(RUAOpenPoolWithRUAArea(rua, area, 8 * 4096, 0, 12, RUA_POOL_DIRECTION_SEND, &pool), RM_INVALID_PARAMETER);
    ASSERT_EQ(RUAOpenPoolWithRUAArea(rua, area, 4 * 4096, 0, 12, RUA_POOL_DIRECTION_SEND, &pool), RM_OK);
    EXPECT_EQ(RUAPoolGetRUAArea(pool), area);
    RMuint8* b[5] = {};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(RUAGetBuffer(pool, &b[i], 0), RM_OK);
    // An empty pool answers RM_PENDING, not an error: a buffer may come back later.
    EXPECT_EQ(RUAGetBuffer(pool, &b[4], 0), RM_PENDING);
    // A full decoder FIFO answers pending; otherwise the bytes are counted.
    media_sdk_sim::set_fifo_full(34, true);
    EXPECT_EQ(RUASendData(rua, 34, pool, b[0], 4096, nullptr, 0), RM_PENDING);
    media_sdk_sim::set_fifo_full(34, false);
    EXPECT_EQ(RUASendData(rua, 34, pool, b[0], 4096, nullptr, 0), RM_OK);
    // One byte more than a buffer holds.
    EXPECT_EQ(RUASendData(rua, 34, pool, b[0], 4097, nullptr, 0), RM_INVALID_PARAMETER);
    // Only the accepted send counts; the one refused by the full FIFO and the oversized one add
    // nothing.
    EXPECT_EQ(media_sdk_sim::sent_bytes(34), 4096u);
    ASSERT_EQ(RUAReleaseBuffer(pool, b[1]), RM_OK);
    // A buffer that is already free must not be taken back again, or two later callers could be
    // given the same memory.
    EXPECT_EQ(RUAReleaseBuffer(pool, b[1]), RM_INVALID_PARAMETER);
    EXPECT_EQ(RUAGetBuffer(pool, &b[4], 0), RM_OK);
    // The other three buffers are still held, so the one released is the only one to get.
    EXPECT_EQ(b[4], b[1]);
    // Closing succeeds with buffers still out. The pool goes before the area its buffers lie in,
    // and the area before the instance it came from.
    EXPECT_EQ(RUAClosePool(pool), RM_OK);
    RUAFree(rua, area);
    media_sdk_sim::reset();
    RUADestroyInstance(rua);
}
