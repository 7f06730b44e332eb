// Error lines of several threads on one standard output: each line arrives
// whole, with its prefix; flagged event lines follow the log switch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/sys_services/sys_services.h"
#include "tests/lib/sys_services/sys_log_fixture.h"

TEST(ConsoleLineConcurrency, ErrorLinesOfThreadsNeverInterleave)
{
    const int kThreads = 8;
    const int kLines = 400;
    // Flushing first keeps text that stdio still holds from landing in the temporary file once
    // descriptor 1 points there.
    fflush(stdout);
    char path[] = "/tmp/console_lineXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const int saved = dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(dup2(fd, STDOUT_FILENO), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) PrintErrorLine("t%d-%d:%s\n", t, i, std::string(i % 60, 'x').c_str());
        });
    }
    for (std::thread& th : threads) th.join();
    // Whatever stdio still buffers has to reach the file before descriptor 1 goes back to the real
    // output, or the last lines would be missing from the count.
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(fd);

    FILE* in = fopen(path, "r");
    ASSERT_NE(in, nullptr);
    std::map<int, int> next;
    // The longest line fits easily: 8 bytes of prefix, 7 for "t7-359:", 59 letters and the newline
    // make 75.
    char line[256];
    int count = 0;
    while (fgets(line, sizeof line, in) != nullptr) {
        int t = -1, i = -1, n = 0;
        // The %n conversion stores how many bytes were consumed and is not part of the result,
        // hence 2. For i = 61 the rest of the line must be a single x.
        ASSERT_EQ(sscanf(line, "Error:  t%d-%d:%n", &t, &i, &n), 2) << line;
        EXPECT_EQ(std::string(line + n), std::string(i % 60, 'x') + "\n") << line;
        // Threads may alternate in the file, but the numbers of one thread must run 0, 1, 2
        // without a gap or a repeat.
        EXPECT_EQ(i, next[t]++) << "thread " << t;
        ++count;
    }
    fclose(in);
    unlink(path);
    EXPECT_EQ(count, kThreads * kLines);
}

class FlaggedEventLineTest : public SysLogFixture {};

TEST_F(FlaggedEventLineTest, WrittenOnlyWhileTheSwitchIsOn)
{
    open_log();
    SysEventLogSetEnabled(false);
    WriteFlaggedEventLine("[Sys Pwron Events] %s", "off");
    SysEventLogSetEnabled(true);
    WriteFlaggedEventLine("[Sys Pwron Events] %s", "on");
    SysEventLogSetEnabled(false);
    const std::string log = root_.read(kLog);
    EXPECT_EQ(log.find("off"), std::string::npos) << log;
    EXPECT_NE(log.find("[Sys Pwron Events] on"), std::string::npos) << log;
}
