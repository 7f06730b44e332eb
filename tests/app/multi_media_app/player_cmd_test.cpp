/*
 * Follows the way from a typed key or a CEC request to the command that comes out of _get_command,
 * and checks the line printed for a command's status. The get helper feeds the piped console,
 * makes the call and leaves the command in cmd and the printed text in out. CEC requests are put
 * in place first and then picked up by a call with nothing typed. One context serves a whole test,
 * so deck state, I-frame mode and stream ids left by one call can steer the next.
 */
#include "tests/app/multi_media_app/cmd_fixture.h"

// Pins chosen entries by their index, so an entry put in or taken out shifts the rows after it and
// fails here. An extended entry holds the last byte of an escape sequence: 'C' with special_char 1
// answers ESC [ C, not the plain letter.
TEST(CommandTable, KeysDescriptionsAndMasks)
{
    // Has to stop the test on a mismatch, because the rows below index up to 55, the last of 56
    // entries.
    ASSERT_EQ(command_table_size, 56u);
    struct Row {
        unsigned index;
        RMuint32 extended;
        RMuint8 key;
        const char* description;
        RMuint32 mask;
    };
    // A mask of 0 marks a key that needs no permission bit, such as 'Q' or 'h'; the other masks
    // name the bit that lets the key pass.
    const Row rows[] = {
        {0, 0, 'Q', "Quit all", 0},
        {1, 0, 'q', "Quit", 0x1},
        {3, 0, ' ', "Pause", 0x4},
        {10, 0, ':', "Fast FWD all frames with audio (1.2x)", 0x80},
        {21, 0, 'k', "Switch multicast source", 0x40000},
        {22, 0, 'D', "Apply delay (v=1s;a=3s)", 0x400000},
        {31, 0, 'd', "Debug command", 0x80000},
        {33, 0, 'M', "Print teletext", 0x1000000},
        {36, 0, '}', "Play I frames only", 0x2},
        {38, 0, 'h', "Help (this screen)", 0},
        {51, 0, '5', "Switch to video, osd or all scaler", 0},
        {52, 1, 'C', "IFrame FWD (5x)", 0x400},
        {55, 1, 'B', "Next subtitles track", 0x10000},
    };
    for (const Row& r : rows) {
        const command_table_entry& e = command_table[r.index];
        EXPECT_EQ(e.special_char, r.extended) << r.index;
        EXPECT_EQ(e.key, r.key) << r.index;
        EXPECT_STREQ(e.description, r.description);
        EXPECT_EQ(e.mask, r.mask) << r.index;
    }
}

// Mask 1 holds just the bit of 'q'. 'Q' passes because it needs no bit, while 'p', space and 's'
// are turned away.
TEST_F(PlayerCmd, TheQuitMaskLetsOnlyQuitAndFreeKeysThrough)
{
    EXPECT_EQ(get("q\n", 1), RM_OK);
    EXPECT_EQ(cmd.command, static_cast<RMuint32>(RMFP_Playback_command_Quit));
    EXPECT_EQ(deck(), static_cast<RMuint32>(CEC_DeckInfo_NoMedia));
    EXPECT_EQ(get("Q\n", 1), RM_OK);
    EXPECT_EQ(cmd.command, static_cast<RMuint32>(RMFP_Playback_command_Quit));
    for (const char* k : {"p\n", " \n", "s\n"}) {
        EXPECT_EQ(get(k, 1), RM_PENDING);
        EXPECT_EQ(out, std::string("Key '") + k[0] + "' not allowed\n");
        // cmd still held Quit from the call before the loop, so 0 shows that a refused key also
        // clears the old command.
        EXPECT_EQ(cmd.command, 0u);
    }
    // Help lists what the framework allows.
    ctx->availableCommandsMask = 1;
    EXPECT_EQ(get("h\n", 1), RM_PENDING);
    EXPECT_NE(out.find("\t'q' - Quit\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("\t'p' - Play (1x)\n"), std::string::npos) << out;
    for (const char* k : {"7\n", "5\n", "w\n", "x\n"}) {
        EXPECT_EQ(get(k, 1), RM_PENDING);
        EXPECT_EQ(out, "");
    }
    // Nothing typed.
    EXPECT_EQ(get("", 1), RM_PENDING);
}

TEST_F(PlayerCmd, PlainKeysGiveTheirCommands)
{
    // The speed is the fraction N/M: ':' is 12/10 = 1.2x and '-' is 1/4. M is unsigned, so the
    // direction sits in the sign of N.
    struct Case {
        char key;
        RMuint32 command;
        RMint32 N;
        RMuint32 M;
        RMuint32 deck;  // 0: unchanged (Play before)
    };
    const Case cases[] = {
        {'p', RMFP_Playback_command_Play, 1, 1, CEC_DeckInfo_Play},
        {' ', RMFP_Playback_command_Pause, 0, 0, CEC_DeckInfo_Still},
        {'r', RMFP_Playback_command_Resume, 0, 0, CEC_DeckInfo_Play},
        {'s', RMFP_Playback_command_Stop, 0, 0, CEC_DeckInfo_Stop},
        {'n', RMFP_Playback_command_NextPicture, 0, 0, 0},
        {'+', RMFP_Playback_command_Play, 4, 1, CEC_DeckInfo_FastForward},
        {':', RMFP_Playback_command_Play, 12, 10, CEC_DeckInfo_FastForward},
        {'-', RMFP_Playback_command_Play, 1, 4, CEC_DeckInfo_Slow},
        {';', RMFP_Playback_command_Play, 8, 10, CEC_DeckInfo_Slow},
        {']', RMFP_Playback_command_IForward, 4, 1, CEC_DeckInfo_SkipForwardWind},
        {'[', RMFP_Playback_command_IBackward, -4, 1, CEC_DeckInfo_SkipReverseRewind},
        {'>', RMFP_Playback_command_SilentForward, 2, 1, CEC_DeckInfo_SkipForwardWind},
        {'<', RMFP_Playback_command_SilentBackward, -2, 1, CEC_DeckInfo_SkipReverseRewind},
        {'}', RMFP_Playback_command_Play_Iframe, 1, 1, 0},
        {'k', RMFP_Playback_command_SwitchMulticast, 0, 0, 0},
        {'d', RMFP_Playback_command_Debug, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Put back to Play before each key, so that a row with deck 0 can tell an untouched record
        // from one set by the key before.
        ctx->dh_info->cec.DeckInfo = CEC_DeckInfo_Play;
        ASSERT_EQ(get(std::string(1, c.key) + "\n", 0xFFFFFFFF), RM_OK) << c.key;
        EXPECT_EQ(cmd.command, c.command) << c.key;
        EXPECT_EQ(cmd.speed.N, c.N) << c.key;
        EXPECT_EQ(cmd.speed.M, c.M) << c.key;
        EXPECT_EQ(deck(), c.deck != 0 ? c.deck : static_cast<RMuint32>(CEC_DeckInfo_Play)) << c.key;
    }
    ASSERT_EQ(get("s\n", 0xFFFFFFFF), RM_OK);
    EXPECT_EQ(cmd.stop_type, static_cast<RMuint32>(RMFP_stop_type_blackframe));
    ASSERT_EQ(get("D\n", 0xFFFFFFFF), RM_OK);
    EXPECT_EQ(cmd.delay.video_ms, 1000);
    EXPECT_EQ(cmd.delay.audio_ms, 3000);
    ASSERT_EQ(get("0\n", 0xFFFFFFFF), RM_OK);
    EXPECT_EQ(cmd.command, static_cast<RMuint32>(RMFP_Playback_command_Seek));
    EXPECT_EQ(cmd.seek.type, static_cast<RMuint32>(RMFP_seek_forward));
    EXPECT_EQ(cmd.seek.target, 10000u);
    EXPECT_EQ(cmd.seek.command_after, static_cast<RMuint32>(RMFP_Playback_command_Resume));
    // Play from a stop asks the TV to switch to the device.
    ctx->dh_info->cec.DeckInfo = CEC_DeckInfo_Stop;
    ASSERT_EQ(get("p\n", 0xFFFFFFFF), RM_OK);
    EXPECT_TRUE(ctx->dh_info->cec.RequestImageViewOn && ctx->dh_info->cec.RequestActiveSource);
}

TEST_F(PlayerCmd, SeekEntriesAreRangeChecked)
{
    struct Case {
        char key;
        std::string value;
        bool accepted;
        RMuint32 target;
    };
    // The percentage range includes both ends, 0 and 100. Seconds are turned into milliseconds:
    // 12345 becomes 12345000.
    const Case cases[] = {
        {'F', "0", true, 0},   {'F', "100", true, 100},        {'F', "101", false, 0},
        {'F', "-1", false, 0}, {'f', "12345", true, 12345000},
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys;
        // The prompt takes one key at a time, so each digit, and the sign of -1, is a line of its
        // own and '$' ends the entry.
        for (char d : c.value) keys.push_back(std::string(1, d) + "\n");
        keys.push_back("$\n");
        RMstatus st = get(std::string(1, c.key) + "\n", 0xFFFFFFFF, keys);
        if (c.accepted) {
            EXPECT_EQ(st, RM_OK) << c.value;
            EXPECT_EQ(cmd.seek.type, static_cast<RMuint32>(c.key == 'F' ? RMFP_seek_to_percentage : RMFP_seek_to_time));
            EXPECT_EQ(cmd.seek.target, c.target);
            EXPECT_EQ(cmd.seek.stop_type, static_cast<RMuint32>(RMFP_seek_stop_new_frame));
        } else {
            EXPECT_EQ(st, RM_PENDING) << c.value;
            EXPECT_NE(out.find("Invalid value " + c.value + "\n"), std::string::npos) << out;
        }
    }
    get("f\n", 0xFFFFFFFF, {"1\n", "$\n"});
    EXPECT_NE(out.find("Enter seek time in seconds:\nValid range [0, unknown]\n"), std::string::npos) << out;
}

TEST_F(PlayerCmd, TeletextPages)
{
    ASSERT_EQ(get("M\n", 0xFFFFFFFF, {"8\n", "5\n", "0\n", "$\n"}), RM_OK);
    EXPECT_EQ(cmd.command, static_cast<RMuint32>(RMFP_Playback_command_Print_Teletext));
    // 850 splits into magazine 8 and page 50; teletext codes magazine 8 as 0.
    EXPECT_EQ(cmd.teletext.magazine, 0);
    EXPECT_EQ(cmd.teletext.page, 50);
    ASSERT_EQ(get("M\n", 0xFFFFFFFF, {"9\n", "9\n", "$\n"}), RM_OK);
    // 99 has no magazine digit. The call still returns RM_OK, so a caller has to look at the
    // command too, where 0 means nothing to do.
    EXPECT_EQ(cmd.command, 0u);
}

TEST_F(PlayerCmd, AudioOnlyStreamsRefuseSpeedAndWindowKeys)
{
    ctx->metadata.AudioStreamCount = 1;
    // 0xFFFFFFFF & ~0x1000 is 0xFFFFEFFF, every permission but bit 12. With one audio stream and
    // no video, '+' depends on that bit.
    EXPECT_EQ(get("+\n", 0xFFFFFFFF & ~0x1000u), RM_PENDING);
    EXPECT_EQ(out, "Key '+' not allowed\n");
    EXPECT_EQ(get("+\n", 0xFFFFFFFF), RM_OK);
    // '5' has mask 0 in the table and all bits are set here, so this refusal comes from the stream
    // being audio only.
    EXPECT_EQ(get("5\n", 0xFFFFFFFF), RM_PENDING);
    EXPECT_EQ(out, "Key '5' not allowed\n");
}

TEST_F(PlayerCmd, ExtendedKeysNeedPermissionAndWalkTheTracks)
{
    // The sequence is ignored until allow_special_keys is set, even with every permission bit on.
    EXPECT_EQ(get("\033[C", 0xFFFFFFFF), RM_PENDING);
    ctx->AppOptions.allow_special_keys = 1;
    ASSERT_EQ(get("\033[C", 0xFFFFFFFF), RM_OK);
    EXPECT_EQ(cmd.command, static_cast<RMuint32>(RMFP_Playback_command_IForward));
    EXPECT_EQ(cmd.speed.N, 5);
    ASSERT_EQ(get("\033[D", 0xFFFFFFFF), RM_OK);  // in I-frame mode: back to play
    EXPECT_EQ(cmd.command, static_cast<RMuint32>(RMFP_Playback_command_Play));
    EXPECT_EQ(deck(), static_cast<RMuint32>(CEC_DeckInfo_Play));

    ctx->metadata.AudioStreamCount = 1;
    ctx->metadata.Audio[0].id = 4;
    ASSERT_EQ(get("\033[A", 0xFFFFFFFF), RM_OK);
    EXPECT_EQ(cmd.command, 0u);

    ctx->metadata.AudioStreamCount = 3;
    ctx->metadata.Audio[1].id = 6;
    ctx->metadata.Audio[2].id = 9;
    // The current track is found by id, not by position: 9 is the last of 4, 6 and 9, so the next
    // one is 4.
    ctx->stream_properties.audio.id = 9;
    ASSERT_EQ(get("\033[A", 0xFFFFFFFF), RM_OK);
    EXPECT_EQ(cmd.command, static_cast<RMuint32>(RMFP_Playback_command_SwitchAudio));
    EXPECT_EQ(cmd.stream_id, 4);  // wraps to the first
    EXPECT_NE(out.find(" Swithing to audio 4 [unknown]\n"), std::string::npos) << out;

    ctx->metadata.SubtitlesStreamCount = 2;
    ctx->metadata.Subtitles[0].id = 1;
    ctx->metadata.Subtitles[1].id = 2;
    ASSERT_EQ(get("\033[B", 0xFFFFFFFF), RM_OK);  // from none: the first
    EXPECT_EQ(cmd.stream_id, 1);
    // Without this bit the context counts as showing no subtitles, which is the state the call
    // above started from.
    ctx->stream_properties.valid_properties_mask |= RMFP_stream_properties_subtitles;
    ctx->stream_properties.subtitles.id = 2;
    ASSERT_EQ(get("\033[B", 0xFFFFFFFF), RM_OK);  // from the last: none
    EXPECT_EQ(cmd.command, static_cast<RMuint32>(RMFP_Playback_command_SwitchSPU));
    EXPECT_EQ(cmd.stream_id, -1);
    // None is a stop of its own in the cycle: none, 1, 2, none. It is written to the context at
    // once, without waiting for the command's status.
    EXPECT_EQ(ctx->stream_properties.subtitles.id, -1);
}

TEST_F(PlayerCmd, CecPlayModeRequests)
{
    struct Case {
        RMuint32 mode;
        RMuint32 command;
        RMint32 N;
        RMuint32 M;
        RMuint32 deck;
        bool iframing;
    };
    // Modes 5 to 7 go forward at 2, 8 and 30; 9 and 11 go backward at 2 and 30. Slow forward is a
    // Play with a fraction, 1/30 or 1/2, while slow backward needs an I-frame command, -1/8, and
    // so turns on iframing.
    const Case cases[] = {
        {5, RMFP_Playback_command_IForward, 2, 1, CEC_DeckInfo_FastForward, true},
        {6, RMFP_Playback_command_IForward, 8, 1, CEC_DeckInfo_FastForward, true},
        {7, RMFP_Playback_command_IForward, 30, 1, CEC_DeckInfo_FastForward, true},
        {9, RMFP_Playback_command_IBackward, -2, 1, CEC_DeckInfo_FastReverse, true},
        {11, RMFP_Playback_command_IBackward, -30, 1, CEC_DeckInfo_FastReverse, true},
        {21, RMFP_Playback_command_Play, 1, 30, CEC_DeckInfo_Slow, false},
        {23, RMFP_Playback_command_Play, 1, 2, CEC_DeckInfo_Slow, false},
        {26, RMFP_Playback_command_IBackward, -1, 8, CEC_DeckInfo_SlowReverse, true},
        {32, RMFP_Playback_command_IBackward, -1, 1, CEC_DeckInfo_PlayReverse, true},
        {36, RMFP_Playback_command_Play, 1, 1, CEC_DeckInfo_Play, false},
        {37, RMFP_Playback_command_Pause, 0, 0, CEC_DeckInfo_Still, false},
    };
    for (const Case& c : cases) {
        ctx->iframing = 0;
        ctx->dh_info->cec.PlayMode = c.mode;
        ctx->dh_info->cec.PlayModeUpdate = 1;
        // Table commands need no permission; keys go through the mask.
        ASSERT_EQ(get("", c.mode >= 36 ? 0xFFFFFFFF : 0), RM_OK) << c.mode;
        // The request flag has to be taken down by the call, or the same mode would be carried out
        // again at the next one.
        EXPECT_FALSE(ctx->dh_info->cec.PlayModeUpdate);
        EXPECT_EQ(cmd.command, c.command) << c.mode;
        EXPECT_EQ(cmd.speed.N, c.N) << c.mode;
        EXPECT_EQ(cmd.speed.M, c.M) << c.mode;
        EXPECT_EQ(deck(), c.deck) << c.mode;
        EXPECT_EQ(ctx->iframing != 0, c.iframing) << c.mode;
    }
    ctx->dh_info->cec.PlayMode = 40;
    ctx->dh_info->cec.PlayModeUpdate = 1;
    EXPECT_EQ(get("", 0xFFFFFFFF), RM_PENDING);
    // Deck control: eject quits.
    ctx->dh_info->cec.DeckControlMode = 4;
    ctx->dh_info->cec.DeckControlModeUpdate = 1;
    // The mask is 0, so this Quit is not held back by the permission bit that the table gives to a
    // typed 'q'.
    ASSERT_EQ(get("", 0), RM_OK);
    EXPECT_EQ(cmd.command, static_cast<RMuint32>(RMFP_Playback_command_Quit));
}

TEST_F(PlayerCmd, CecUserControlCodes)
{
    ctx->AppOptions.allow_special_keys = 1;
    struct Case {
        RMuint8 code;
        RMuint32 deckBefore;
        RMstatus status;
        RMuint32 command;
        RMint32 N;
    };
    // Two codes depend on the deck: 97 pauses from Play and plays from Still, and 75 steps one
    // picture from Still but gives Play at speed 1 from Play. 72 has the speed of '[', -4, and 76
    // the faster -5. 14, 60 and 119 are dropped without a feature abort.
    const Case cases[] = {
        {68, CEC_DeckInfo_Stop, RM_OK, RMFP_Playback_command_Play, 1},
        {96, CEC_DeckInfo_Stop, RM_OK, RMFP_Playback_command_Play, 1},
        {70, CEC_DeckInfo_Play, RM_OK, RMFP_Playback_command_Pause, 0},
        {97, CEC_DeckInfo_Play, RM_OK, RMFP_Playback_command_Pause, 0},
        {97, CEC_DeckInfo_Still, RM_OK, RMFP_Playback_command_Play, 1},
        {69, CEC_DeckInfo_Play, RM_OK, RMFP_Playback_command_Stop, 0},
        {100, CEC_DeckInfo_Play, RM_OK, RMFP_Playback_command_Stop, 0},
        {74, CEC_DeckInfo_Play, RM_OK, RMFP_Playback_command_Quit, 0},
        {73, CEC_DeckInfo_Play, RM_OK, RMFP_Playback_command_Play, 4},
        {75, CEC_DeckInfo_Still, RM_OK, RMFP_Playback_command_NextPicture, 0},
        {75, CEC_DeckInfo_Play, RM_OK, RMFP_Playback_command_Play, 1},
        {76, CEC_DeckInfo_Play, RM_OK, RMFP_Playback_command_IBackward, -5},
        {72, CEC_DeckInfo_Play, RM_OK, RMFP_Playback_command_IBackward, -4},
        {14, CEC_DeckInfo_Play, RM_PENDING, 0, 0},
        {60, CEC_DeckInfo_Play, RM_PENDING, 0, 0},
        {119, CEC_DeckInfo_Play, RM_PENDING, 0, 0},
    };
    for (const Case& c : cases) {
        // I-frame mode left over from a reverse case could change the meaning of a later key, as
        // it does for ESC [ D.
        ctx->iframing = 0;
        ctx->dh_info->cec.DeckInfo = c.deckBefore;
        // The arguments are 1 for press or 0 for release, the sender's address and the key code.
        media_sdk_sim::cec_user_command(1, 4, c.code);
        EXPECT_EQ(get("", 0xFFFFFFFF), c.status) << int(c.code);
        EXPECT_EQ(cmd.command, c.command) << int(c.code);
        EXPECT_EQ(cmd.speed.N, c.N) << int(c.code);
        EXPECT_FALSE(ctx->dh_info->cec.RequestFeatureAbort) << int(c.code);
    }
    // A held fast-forward key: + on press, play on release.
    ctx->dh_info->cec.DeckInfo = CEC_DeckInfo_Play;
    media_sdk_sim::cec_user_command(1, 4, 73);
    ASSERT_EQ(get("", 0xFFFFFFFF), RM_OK);
    EXPECT_EQ(deck(), static_cast<RMuint32>(CEC_DeckInfo_FastForward));
    media_sdk_sim::cec_user_command(0, 4, 73);
    ASSERT_EQ(get("", 0xFFFFFFFF), RM_OK);
    EXPECT_EQ(cmd.command, static_cast<RMuint32>(RMFP_Playback_command_Play));
    EXPECT_EQ(cmd.speed.N, 1);
    media_sdk_sim::cec_user_command(0, 4, 73);
    EXPECT_EQ(get("", 0xFFFFFFFF), RM_PENDING);
    // Record (0x47) is answered with a feature abort to its sender.
    media_sdk_sim::cec_user_command(1, 5, 0x47);
    EXPECT_EQ(get("", 0xFFFFFFFF), RM_PENDING);
    const rmoutput_cec& cec = ctx->dh_info->cec;
    EXPECT_TRUE(cec.RequestFeatureAbort);
    EXPECT_EQ(cec.FeatureAbortAddr, 5);
    // 0x44 is the CEC opcode User Control Pressed: the abort names the message, not the key code
    // 0x47 inside it. Reason 0 is unrecognized opcode.
    EXPECT_EQ(cec.FeatureAbortOpcode, 0x44);
    EXPECT_EQ(cec.FeatureAbortReason, 0);
}

// The play mode request and the remote key meet in the deck state. Mode 37 leaves Still, and key
// 97 then resumes; had the deck stayed at Play, the same key would pause again.
TEST_F(PlayerCmd, PlayStillThenPausePlayResumes)
{
    ctx->dh_info->cec.DeckInfo = CEC_DeckInfo_Play;
    ctx->dh_info->cec.PlayMode = 37;
    ctx->dh_info->cec.PlayModeUpdate = 1;
    ASSERT_EQ(get("", 0xFFFFFFFF), RM_OK);
    EXPECT_EQ(cmd.command, static_cast<RMuint32>(RMFP_Playback_command_Pause));
    EXPECT_EQ(deck(), static_cast<RMuint32>(CEC_DeckInfo_Still));
    media_sdk_sim::cec_user_command(1, 0, 97);
    ASSERT_EQ(get("", 0xFFFFFFFF), RM_OK);
    EXPECT_EQ(cmd.command, static_cast<RMuint32>(RMFP_Playback_command_Play));
}

TEST_F(PlayerCmd, MissingArguments)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(_get_command(nullptr, 1, &cmd, 0), RM_FATALINVALIDPOINTER);
    EXPECT_EQ(_get_command(ctx, 1, nullptr, 0), RM_FATALINVALIDPOINTER);
    EXPECT_EQ(notify_command_status(ctx, nullptr), RM_FATALINVALIDPOINTER);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "got NULL pointer for pMainContext\ngot NULL pointer for pCommand\ngot NULL pointer for pStatus\n");
}

TEST_F(PlayerCmd, CommandStatusLines)
{
    struct Case {
        RMuint32 command;
        RMstatus status;
        const char* line;
    };
    // The end of the line depends on the status: RM_OK stands alone, RM_PENDING is led by PENDING
    // and RM_ERROR by ERROR. The ibwd line shows 4/1 because the speed is printed as given, with
    // no sign added for the direction.
    const Case cases[] = {
        {RMFP_Playback_command_Quit, RM_OK, "Command: quit RM_OK\n"},
        {RMFP_Playback_command_Play, RM_OK, "Command: play 4/1 RM_OK\n"},
        {RMFP_Playback_command_IBackward, RM_PENDING, "Command: ibwd 4/1 PENDING: RM_PENDING\n"},
        {RMFP_Playback_command_Pause, RM_ERROR, "Command: pause ERROR: RM_ERROR\n"},
        {RMFP_Playback_command_SwitchAudio, RM_OK, "Command: switch audio: 7 RM_OK\n"},
        {RMFP_Playback_command_Seek, RM_OK, "Command: seek to percentage: 50 RM_OK\n"},
        {RMFP_Playback_command_ApplyDelayToOutputs, RM_OK, "Command: apply delay to outputs (v:1000 a:3000) RM_OK\n"},
        {RMFP_Playback_command_Play_Iframe, RM_OK, "Command: play I frame 4/1 RM_OK\n"},
        {RMFP_Playback_command_AddExternalSubtitles, RM_OK, "Command: add text subs RM_OK\n"},
    };
    for (const Case& c : cases) {
        // The same speed, stream id, seek and delay go into each case, so a line that printed a
        // field foreign to its command would fail the exact match.
        RMFPCommandStatus s = {};
        s.lastCommand.command = c.command;
        s.lastCommand.speed = {4, 1};
        s.lastCommand.stream_id = 7;
        s.lastCommand.seek.type = RMFP_seek_to_percentage;
        s.lastCommand.seek.target = 50;
        s.lastCommand.delay.video_ms = 1000;
        s.lastCommand.delay.audio_ms = 3000;
        s.lastCommandStatus = c.status;
        testing::internal::CaptureStdout();
        EXPECT_EQ(notify_command_status(ctx, &s), RM_OK);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
    // The successful audio switch is recorded.
    EXPECT_NE(ctx->stream_properties.valid_properties_mask & RMFP_stream_properties_audio, 0u);
    // This is the same id that ESC [ A takes as the current track, so the next switch starts from
    // 7.
    EXPECT_EQ(ctx->stream_properties.audio.id, 7);
}
