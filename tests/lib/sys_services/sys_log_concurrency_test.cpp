#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

#include "tests/lib/sys_services/sys_log_fixture.h"

class SysLogConcurrencyTest : public SysLogFixture {};

// Tasks log while start-up opens the log: texts before it are dropped; from
// the first record of a task that is kept on, every one arrives once, whole
// and on one line.
TEST_F(SysLogConcurrencyTest, WritersDuringStartUpGiveWholeLines)
{
    const int kThreads = 8;
    const int kAfterOpen = 300;
    root_.write(kConf, shipped_conf());
    ASSERT_EQ(board_mkdirs("/opt/log"), 0);

    std::atomic<int> writing{0};
    std::atomic<bool> opened{false};
    std::vector<int> written(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &writing, &opened, &written] {
            int i = 0;
            for (int after = 0; after < kAfterOpen; ++i) {
                bool open = opened.load();  // set only once the log is open
                WriteStringInfoToSysLogFile("[Rf Ctrl Events] t%d-%d\n%s", t, i, std::string(i % 40, 'r').c_str());
                if (i == 0) writing.fetch_add(1);
                if (open) ++after;
            }
            written[t] = i;
        });
    }
    while (writing.load() < kThreads) std::this_thread::yield();
    InitSystemLog();
    opened.store(true);
    ASSERT_NE(g_zlogP.load(), nullptr);
    for (std::thread& th : threads) th.join();

    std::map<int, std::vector<int>> seen;
    for (const std::string& l : lines(root_.read(kLog))) {
        std::string text;
        int t = -1, i = -1, n = 0;
        ASSERT_TRUE(record_text(l, &text)) << l;
        ASSERT_EQ(sscanf(text.c_str(), "[Rf Ctrl Events] t%d-%d%n", &t, &i, &n), 2) << l;
        EXPECT_EQ(text.substr(static_cast<size_t>(n)), "\\n" + std::string(i % 40, 'r')) << l;
        seen[t].push_back(i);
    }
    ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads));
    for (auto& [t, got] : seen) {
        SCOPED_TRACE("thread " + std::to_string(t));
        ASSERT_GE(got.size(), static_cast<size_t>(kAfterOpen));
        // In order, without gaps, up to the last one written.
        for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], got[0] + static_cast<int>(k));
        EXPECT_EQ(got.back(), written[t] - 1);
    }
}
