/*
 * Checks the functions the media SDK calls for notices, debug prints, memory and key input, mostly
 * by comparing exact text or bytes. The fixture fixes the SDK clock so that time stamps are
 * predictable, and resets two globals after each test: verbose_stdout, which lets debug prints
 * through, and global_use_term, which chooses between a terminal and piped keys. The input tests
 * set global_use_term before they read a key; most feed keys through StdinFeed, the last through a
 * pseudo-terminal.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

#include <cstdint>
#include <cstring>

#include "app/multi_media_app/player_internal.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/app/multi_media_app/stdin_feed.h"

namespace {

RMuint64 at_01_02_03_004()
{
    // In microseconds: 3723 s, 4 ms and 5 us. The 5 us do not appear in the stamp 01:02:03.004.
    return 3723004005ull;  // 1 h 2 min 3.004 s
}

class SdkHooks : public testing::Test {
   protected:
    void SetUp() override { media_sdk_sim::set_clock(at_01_02_03_004); }
    // Runs even after a failed ASSERT, so a test that stops halfway leaves neither the fixed clock
    // nor changed globals to the next one.
    void TearDown() override
    {
        media_sdk_sim::set_clock(nullptr);
        verbose_stdout = 0;
        global_use_term = 1;
    }
};

}  // namespace

TEST_F(SdkHooks, NoticeLinesCarryTimeStampPositionAndStatus)
{
    testing::internal::CaptureStderr();
    RMNOTIFY_implementation(nullptr, RM_ERROR, "play.c", 42, "bad %s\n", "thing");
    RMNOTIFY_implementation(nullptr, RM_OK, "play.c", 7, "fine\n");
    // Just the failing status gets the red colour and the ERROR text, but both lines end with the
    // colour reset, which follows the message's own line end.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "01:02:03.004 \033[31;1m[play.c:42] ERROR (RM_ERROR) : bad thing\n\033[0m"
              "01:02:03.004 [play.c:7] fine\n\033[0m");
}

TEST_F(SdkHooks, LongNoticesAreCutToTheLineAndPrintedLiterally)
{
    std::string text(2000, 'x');
    testing::internal::CaptureStderr();
    RMNOTIFY_implementation(nullptr, RM_ERROR, "a%d.c", 1, "%s", text.c_str());
    std::string out = testing::internal::GetCapturedStderr();
    std::string stamp = "01:02:03.004 ";
    ASSERT_EQ(out.compare(0, stamp.size(), stamp), 0);
    std::string line = out.substr(stamp.size());
    // The limit of 1023 characters does not count the time stamp, which is taken off above.
    EXPECT_EQ(line.size(), 1023u);
    // The %d in the file name comes out unchanged, so the finished line must not be used as a
    // format string again.
    EXPECT_EQ(line.compare(0, 40, "\033[31;1m[a%d.c:1] ERROR (RM_ERROR) : xxxx"), 0) << line.substr(0, 40);
    // The cut shortens the text, not the ending: one x, then the four characters of the colour
    // reset.
    EXPECT_EQ(line.substr(line.size() - 5), "x\033[0m");

    testing::internal::CaptureStderr();
    RMNOTIFY_implementation(nullptr, RM_OK, "f.c", 1, "%s", "100%d done");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "01:02:03.004 [f.c:1] 100%d done\033[0m");
}

TEST_F(SdkHooks, PrintHooksFollowThresholdAndVerbosity)
{
    testing::internal::CaptureStdout();
    // Equal numbers print, and 4 against 3 does not. Both calls run before verbose_stdout is set,
    // so this hook does not depend on it.
    RMPRINT_implementation(nullptr, 3, 3, "f.c", 1, "at %d\n", 3);
    RMPRINT_implementation(nullptr, 3, 4, "f.c", 1, "above\n");
    RMDBGPRINT_implementation(1, "f.c", 1, "quiet\n");
    RMDBGLOG_implementation(1, "f.c", 1, "quiet\n");
    // The debug hooks need both this switch and a nonzero first argument, so the line marked
    // inactive stays out.
    verbose_stdout = 1;
    RMDBGPRINT_implementation(0, "f.c", 1, "inactive\n");
    RMDBGPRINT_implementation(1, "f.c", 1, "dbg %s\n", "print");
    RMDBGLOG_implementation(1, "f.c", 9, "dbg %s\n", "log");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "at 3\ndbg print\n01:02:03.004 [f.c:9] dbg log\n");
}

TEST_F(SdkHooks, MemoryHooks)
{
    // The product of count and size does not fit in size_t, so the call has to return null and not
    // a block of the wrapped size.
    EXPECT_EQ(RMCalloc(SIZE_MAX / 2, 4), nullptr);
    unsigned char* p = static_cast<unsigned char*>(RMCalloc(4, 2));
    ASSERT_NE(p, nullptr);
    unsigned char zero[8] = {};
    EXPECT_EQ(RMMemcmp(p, zero, 8), 0);
    EXPECT_EQ(RMMemset(p, 0x1A5, 8), p);
    EXPECT_EQ(p[7], 0xA5);
    unsigned char q[8];
    EXPECT_EQ(RMMemcpy(q, p, 8), q);
    EXPECT_EQ(RMMemcmp(q, p, 8), 0);
    // Bytes compare as unsigned: 0 is below 0xA5, which as a signed char would be negative.
    EXPECT_LT(RMMemcmp(zero, p, 8), 0);
    p = static_cast<unsigned char*>(RMRealloc(p, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[7], 0xA5);
    RMFree(p);
    RMCheckMemory();
}

TEST_F(SdkHooks, PipedKeysArriveWithTheirLineEnd)
{
    global_use_term = 0;
    StdinFeed in;
    in.now("q\n");
    EXPECT_TRUE(RMKeyAvailable(1000000));
    EXPECT_EQ(RMGetKey(), 'q');
    // The line end was taken together with the q; left behind, it would count as another key here.
    EXPECT_FALSE(RMKeyAvailable(1000));
    in.now("\033[A");
    RMbool ext = 0;
    // The three bytes of the escape sequence come back as one key, its last letter, with ext set.
    EXPECT_EQ(RMGetKeyExtended(&ext), 'A');
    EXPECT_EQ(ext, 1);
    in.now("x");
    // A plain key is not an extended one, so the result is 0 and ext is cleared.
    EXPECT_EQ(RMGetKeyExtended(&ext), 0);
    EXPECT_EQ(ext, 0);
}

TEST_F(SdkHooks, NumbersKeepDigitsAndAskAgainWhenEmptyOrOutOfRange)
{
    global_use_term = 0;
    struct Case {
        std::vector<std::string> keys;
        RMint32 value;
        int refusals;
    };
    // Row by row: the letter a is skipped, giving 123; an empty line ends a number just as $ does;
    // $ without digits is refused and asked again; ten nines exceed 2147483647, so the entry
    // starts over and gives 4; a minus after a digit is refused, and the next entry gives 8.
    const Case cases[] = {
        {{"1\n", "2\n", "a\n", "3\n", "$\n"}, 123, 0},
        {{"-\n", "5\n", "\n\n"}, -5, 0},
        {{"$\n", "7\n", "$\n"}, 7, 1},
        {{"9\n", "9\n", "9\n", "9\n", "9\n", "9\n", "9\n", "9\n", "9\n", "9\n", "$\n", "4\n", "$\n"}, 4, 1},
        {{"1\n", "-\n", "2\n", "$\n", "8\n", "$\n"}, 8, 1},
    };
    for (const Case& c : cases) {
        StdinFeed in;
        in.keys(c.keys);
        RMint32 value = 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RMTermGetInt32(&value), RM_OK);
        testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(value, c.value);
        size_t refusals = 0;
        for (size_t p = err.find("you must enter a number\n"); p != std::string::npos;
             p = err.find("you must enter a number\n", p + 1)) {
            refusals++;
        }
        EXPECT_EQ(refusals, static_cast<size_t>(c.refusals)) << c.value;
    }
    // The end of input ends the entry without a number.
    StdinFeed in;
    // Input ends after the 4, and the unfinished number is dropped: value keeps its 77.
    in.keys({"4\n"}, true);
    RMint32 value = 77;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RMTermGetInt32(&value), RM_ERROR);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(value, 77);
    EXPECT_EQ(RMTermGetInt32(nullptr), RM_FATALINVALIDPOINTER);
}

TEST_F(SdkHooks, LinesNeverRunPastTheirBuffer)
{
    global_use_term = 0;
    {
        StdinFeed in;
        in.now("abcdefgh$");
        char buf[6];
        memset(buf, '#', sizeof buf);
        testing::internal::CaptureStdout();
        // Size 5 leaves room for four characters and the terminator. The call returns when the
        // buffer is full, without reaching the $, and the # behind the given size must survive.
        RMTermGetLine(buf, 5);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "abcd");
        EXPECT_STREQ(buf, "abcd");
        EXPECT_EQ(buf[5], '#');
    }
    StdinFeed in;
    in.now("/tmp/x.srt$rest");
    char buf[32];
    testing::internal::CaptureStdout();
    RMTermGetLine(buf, sizeof buf);
    // The $ that ends the line is echoed but not stored, and what follows it is not read into buf.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "/tmp/x.srt$");
    EXPECT_STREQ(buf, "/tmp/x.srt");
}

TEST_F(SdkHooks, TerminalKeysAndEscapeSequences)
{
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios raw;
    tcgetattr(slave, &raw);
    // Raw mode passes the bytes on at once, without waiting for a line end.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    int saved = dup(0);
    // The hooks read descriptor 0, so the slave side takes its place; saved keeps the real input
    // for the end of the test.
    dup2(slave, 0);
    global_use_term = 1;
    ASSERT_EQ(write(master, "\033[B", 3), 3);
    ASSERT_TRUE(RMKeyAvailable(1000000));
    EXPECT_EQ(RMGetKey(), 0);  // an arrow key is no plain key
    // RMGetKey took the whole sequence, so it is sent again; leftover bytes would spoil the next
    // read.
    ASSERT_EQ(write(master, "\033[B", 3), 3);
    ASSERT_TRUE(RMKeyAvailable(1000000));
    RMbool ext = 0;
    EXPECT_EQ(RMGetKeyExtended(&ext), 'B');
    EXPECT_EQ(ext, 1);
    ASSERT_EQ(write(master, "k", 1), 1);
    ASSERT_TRUE(RMKeyAvailable(1000000));
    EXPECT_EQ(RMGetKey(), 'k');
    // Echo and canonical mode follow the switches.
    RMTermEnableEcho();
    struct termios t;
    tcgetattr(0, &t);
    // cfmakeraw had cleared both flags, so they can be set here only through RMTermEnableEcho.
    EXPECT_NE(t.c_lflag & ECHO, 0u);
    EXPECT_NE(t.c_lflag & ICANON, 0u);
    RMTermDisableEcho();
    tcgetattr(0, &t);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
    dup2(saved, 0);
    close(saved);
    close(slave);
    close(master);
}
