// The log writer task: records of many tasks at once, more than its queue
// holds, all written in each task's order; a stop writes what is queued, and
// records after it are still written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "http_open_api/product/common_module/log/logger.h"
#include "tests/support/temp_board_root.h"

namespace {

std::string read_dir(const std::string& dir)
{
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path());
        all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

}  // namespace

TEST(OapiLogQueue, EveryRecordInItsTasksOrderAndAfterTheStop)
{
    TempBoardRoot root;
    const std::string dir = root.at("/log");
    std::string err;
    ASSERT_EQ(logger::Init(dir, logger::kInfo, 64 << 20, 5, &err), 0) << err;
    const int kTasks = 4, kEach = 3000;  // beyond the queue's 4096 together
    std::vector<std::thread> tasks;
    for (int t = 0; t < kTasks; t++)
        tasks.emplace_back([t] {
            for (int i = 0; i < kEach; i++) logger::Info("task" + std::to_string(t) + "-" + std::to_string(i) + ".");
        });
    for (auto& t : tasks) t.join();
    logger::Flush();
    std::string text = read_dir(dir);
    for (int t = 0; t < kTasks; t++) {
        size_t at = 0;
        for (int i = 0; i < kEach; i++) {
            at = text.find("msg=task" + std::to_string(t) + "-" + std::to_string(i) + ".\n", at);
            ASSERT_NE(at, std::string::npos) << "task " << t << " record " << i;
        }
    }
    logger::Info("queued before the stop");
    logger::Shutdown();
    logger::Info("after the stop");
    text = read_dir(dir);
    EXPECT_NE(text.find("msg=\"queued before the stop\"\n"), std::string::npos);
    EXPECT_NE(text.find("msg=\"after the stop\"\n"), std::string::npos);
}
