/*
 * Eight threads log numbered records through one rule that rotates at 4 KB, and the main thread
 * then reads the log and its archives back. The threads are joined before zlog_fini(), and reading
 * starts after both, so no file changes during the checks. Every line is parsed back to its thread
 * and index, and the set of these pairs shows both duplicates and losses.
 */
#include <cstdio>
#include <set>
#include <thread>

#include "tests/platform/zlog/zlog_fixture.h"

class ZlogConcurrencyTest : public ZlogFixture {};

// Writers on several threads while the file rotates: every record arrives
// once, whole, on its own line, and no file passes the rotation size.
TEST_F(ZlogConcurrencyTest, WritersGiveWholeLinesAcrossRotation)
{
    const int kThreads = 8;
    const int kPerThread = 400;
    ASSERT_EQ(init("[global]\nrotate lock file = /opt/log/zlog.lock\n[formats]\nm = \"%V %m%n\"\n[rules]\n"
                   "w.INFO \"/opt/log/w.log\", 4KB * 0; m\n"),
              0);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            zlog_category_t* w = zlog_get_category("w");
            for (int i = 0; i < kPerThread; ++i) zlog_info(w, "t%d-%d %s", t, i, std::string(i % 50, 'x').c_str());
        });
    }
    for (std::thread& th : threads) th.join();
    zlog_fini();

    std::vector<std::string> files = {"/opt/log/w.log"};
    for (int i = 0; exists("/opt/log/w.log." + std::to_string(i)); ++i)
        files.push_back("/opt/log/w.log." + std::to_string(i));
    // The filler alone is 9800 bytes per thread, 78400 in all, which is over 19 files of 4096
    // bytes.
    EXPECT_GT(files.size(), 10u);

    std::set<std::pair<int, int>> seen;
    for (const std::string& f : files) {
        std::string text = root_.read(f);
        EXPECT_LE(text.size(), 4096u) << f;
        ASSERT_FALSE(text.empty()) << f;
        EXPECT_EQ(text.back(), '\n') << f;
        for (const std::string& l : lines(text)) {
            int t = -1, i = -1, n = 0;
            // %n does not count in the result, so 2 means both numbers were read, and n is the
            // offset of the space before the filler.
            ASSERT_EQ(sscanf(l.c_str(), "INFO t%d-%d%n", &t, &i, &n), 2) << f << ": " << l;
            EXPECT_EQ(l.substr(static_cast<size_t>(n)), " " + std::string(i % 50, 'x')) << l;
            EXPECT_TRUE(seen.insert({t, i}).second) << "twice: " << l;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kPerThread));
}
