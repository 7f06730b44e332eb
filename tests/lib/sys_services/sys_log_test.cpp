/*
 * Drives the event log through a temporary board root and reads the resulting file back. The tests
 * cover the shipped layout and rotation, the origin fields, a failed start, and the cutting and
 * escaping of text. The log has to be opened before a write leaves a record, and the fixture
 * closes it after each test, so every test begins with a closed log.
 */
#include <sys/stat.h>

#include <iterator>

#include "tests/lib/sys_services/sys_log_fixture.h"

class SysLogTest : public SysLogFixture {};

TEST_F(SysLogTest, ShippedConfigurationWritesEventsToOptLog)
{
    open_log();
    WriteStringInfoToSysLogFile("[Sys Pwron Events] in %s: power on", "ProcSysPwrOn");
    std::vector<std::string> got = lines(root_.read(kLog));
    ASSERT_EQ(got.size(), 1u);
    std::string text;
    ASSERT_TRUE(record_text(got[0], &text)) << got[0];
    EXPECT_EQ(text, "[Sys Pwron Events] in ProcSysPwrOn: power on");

    // The shipped rule rotates at 1 MiB.
    for (int i = 0; i < 300; ++i) WriteStringInfoToSysLogFile("%04d %s", i, std::string(4000, 'e').c_str());
    struct stat st;
    // A record takes 31 bytes of header, 4005 of text and a newline, so 300 of them come to about
    // 1.2 million bytes. That passes 1048576, and an older file must exist.
    ASSERT_EQ(stat(root_.at("/opt/log/tarvo.log.0").c_str(), &st), 0);
    EXPECT_LE(st.st_size, 1024 * 1024);
    ASSERT_EQ(stat(root_.at(kLog).c_str(), &st), 0);
    EXPECT_LE(st.st_size, 1024 * 1024);
}

TEST_F(SysLogTest, RecordCarriesItsOrigin)
{
    open_log("[formats]\no = \"%F %U %L %V %m%n\"\n[rules]\ntarvo_cat.INFO \"/opt/log/tarvo.log\"; o\n");
    WriteStringInfoToSysLogFile("hello");
    // The format prints file, function, line, level and message as the writer passes them to zlog.
    // The expected 26 therefore depends on the line number the writer reports, not on this test.
    EXPECT_EQ(root_.read(kLog), "syslog WriteStringInfoToSysLogFile 26 INFO hello\n");
}

TEST_F(SysLogTest, LogStaysClosedWhenItCannotOpen)
{
    struct Case {
        const char* what;
        bool conf;
        bool folder;
    };
    const Case cases[] = {{"no configuration", false, true}, {"no /opt/log", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh root for each case keeps the files laid out for one case from helping the other.
        TempBoardRoot root;
        if (c.conf) root.write(kConf, shipped_conf());
        if (c.folder) {
            ASSERT_EQ(board_mkdirs("/opt/log"), 0);
        }

        WriteStringInfoToSysLogFile("before init");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        InitSystemLog();
        // Error output is captured only to keep it out of the test's own output; the failure
        // message is expected on standard output.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "System Log init failed!!!\n");
        EXPECT_EQ(g_zlogP.load(), nullptr);
        WriteStringInfoToSysLogFile("after failed init");
        struct stat st;
        // Neither the write before the failed start nor the one after it may create the log file.
        EXPECT_NE(stat(root.at(kLog).c_str(), &st), 0);
    }
}

TEST_F(SysLogTest, TextIsKeptCutAndEscaped)
{
    struct Case {
        const char* what;
        std::string text;  // written through "%s"
        std::string want;
    };
    // The escaping works on single bytes: control bytes become \r, \t or \x with two upper-case
    // hex digits, while bytes from 0x80 up pass unchanged. A backslash is doubled, so text that
    // already contains \x41 cannot be mistaken for an escaped byte.
    const Case cases[] = {
        {"percent signs stay", "load 100% done %d %s %%", "load 100% done %d %s %%"},
        {"cut to 4095 bytes", std::string(5000, 'a'), std::string(4095, 'a')},
        {"GB2312 bytes stay", "\xBD\xCC\xCA\xD2 on", "\xBD\xCC\xCA\xD2 on"},
        {"UTF-8 bytes stay", "\xE6\x95\x99\xE5\xAE\xA4", "\xE6\x95\x99\xE5\xAE\xA4"},
        {"no forged line", "user\n[Sys Pwron Events] forged", "user\\n[Sys Pwron Events] forged"},
        {"control bytes", "a\r\tb\x01\x1b[2J\x7f\\x41", "a\\r\\tb\\x01\\x1B[2J\\x7F\\\\x41"},
    };
    open_log();
    for (const Case& c : cases) WriteStringInfoToSysLogFile("%s", c.text.c_str());
    // Here the percent sign is part of the format itself. This extra record explains the + 1 in
    // the count below and the separate expectation for the last index.
    WriteStringInfoToSysLogFile("rate %d%%", 50);

    std::vector<std::string> got = lines(root_.read(kLog));
    ASSERT_EQ(got.size(), std::size(cases) + 1);
    for (size_t i = 0; i < got.size(); ++i) {
        std::string text;
        ASSERT_TRUE(record_text(got[i], &text)) << got[i];
        EXPECT_EQ(text, i < std::size(cases) ? cases[i].want : "rate 50%")
            << (i < std::size(cases) ? cases[i].what : "");
    }
}
