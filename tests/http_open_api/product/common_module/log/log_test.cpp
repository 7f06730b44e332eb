// The open-API log: file names by day and generation, the size limit, the
// count of files kept, and the key=value record line.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include "http_open_api/product/common_module/log/daily_size_file_sink.h"
#include "http_open_api/product/common_module/log/kv_formatter.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "tests/support/temp_board_root.h"

namespace {

// Writes log records with chosen times and checks the names, sizes and contents of the files they
// leave in a temporary directory. SinkLogger gives records straight to the file sink with their
// own time, so a change of day needs no waiting, and day_of works out the date expected in the
// file name. The last two tests check the text of a record line and the logger functions, where
// the first Init that succeeds stays in force for the later calls.
std::vector<std::string> files_in(const std::string& dir)
{
    std::vector<std::string> names;
    // A directory that cannot be opened gives an empty list, the same as an empty one.
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    // readdir returns names in no set order, and the tests compare whole lists or take entries by
    // index.
    std::sort(names.begin(), names.end());
    return names;
}

// Uses local time, as the file names do. A date in UTC would differ from them for part of the day
// in most zones.
std::string day_of(time_t t)
{
    struct tm tm;
    localtime_r(&t, &tm);
    char buf[16];
    strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

// A record of the given time, written through a logger with the line format.
struct SinkLogger {
    SinkLogger(const std::string& dir, int64_t size, unsigned count, time_t now)
        : sink(std::make_shared<logger::DailySizeFileSink>(dir, size, count, now)), lg("t", sink)
    {
        // The logger passes the formatter on to its sinks, so the records that at() gives directly
        // to the sink get the same line format.
        lg.set_formatter(std::make_unique<logger::KvFormatter>());
        lg.flush_on(spdlog::level::trace);
    }
    // Builds the record by hand because a logger would stamp it with the present time. The flush
    // lets a test read the file straight after the call.
    void at(time_t t, const std::string& text)
    {
        spdlog::details::log_msg msg(spdlog::source_loc{}, "t", spdlog::level::info, text);
        msg.time = spdlog::log_clock::from_time_t(t);
        sink->log(msg);
        sink->flush();
    }
    // Must stay declared before lg: members are initialised in the order of declaration, and lg is
    // built from this pointer.
    std::shared_ptr<logger::DailySizeFileSink> sink;
    spdlog::logger lg;
};

const time_t kDay = 1718592963;  // 2024-06-17 around 10:56 in most zones

}  // namespace

TEST(OapiLog, EachStartOfADayTakesTheNextGeneration)
{
    TempBoardRoot root;
    std::string dir = root.at("/opt/openApiLog");
    const std::string d = day_of(kDay);
    {
        // The inner scopes destroy the first sink before the second one starts, as with two runs
        // of the program on one day. The first file has no number and the second gets ".1".
        SinkLogger a(dir, 2097152, 5, kDay);
        a.at(kDay, "first start");
    }
    {
        SinkLogger b(dir, 2097152, 5, kDay);
        b.at(kDay, "second start");
    }
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"log." + d, "log." + d + ".1"}));
    EXPECT_NE(root.read("/opt/openApiLog/log." + d + ".1").find("second start"), std::string::npos);
    EXPECT_EQ(root.read("/opt/openApiLog/log." + d).find("second start"), std::string::npos);
}

TEST(OapiLog, SizeLimitAndCountOfFiles)
{
    TempBoardRoot root;
    std::string dir = root.at("/log");
    // A record line here is 75 to 77 bytes long, so a file of 300 bytes holds at most four. The
    // 200 records therefore need at least 50 files, of which 3 may stay.
    SinkLogger s(dir, 300, 3, kDay);
    // A file not of the log is never touched.
    std::ofstream(dir + "/keep.txt") << "x";
    for (int i = 0; i < 200; i++) s.at(kDay, "record number " + std::to_string(i) + " with some text");
    std::vector<std::string> names = files_in(dir);
    // Three log files and keep.txt, which sorts before "log.".
    ASSERT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0], "keep.txt");
    const std::string d = day_of(kDay);
    // The three newest generations stay, the current one last.
    std::string cur = s.sink->current_file();
    // 14 is the length of "/log." (5), the date (8) and the dot before the generation (1), so the
    // number starts at dir.size() + 14.
    ASSERT_EQ(cur.compare(0, dir.size() + 14, dir + "/log." + d + "."), 0) << cur;
    long g = std::stol(cur.substr(dir.size() + 14));
    EXPECT_GT(g, 10);
    // Goes by number because sorted names would put generation 9 after 10.
    for (long k = g - 2; k <= g; k++) {
        struct stat st;
        std::string path = dir + "/log." + d + "." + std::to_string(k);
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        EXPECT_LE(st.st_size, 300) << path;
    }
    // read takes a path below the temporary root, so the root is cut off the front.
    EXPECT_NE(root.read(cur.substr(root.path().size())).find("record number 199 "), std::string::npos);
}

TEST(OapiLog, NewDayStartsANewFile)
{
    TempBoardRoot root;
    std::string dir = root.at("/log");
    SinkLogger s(dir, 2097152, 5, kDay);
    s.at(kDay, "today");
    // 86400 seconds later is the next date. The size limit is far away, so only the time of the
    // record can open the new file, which again starts without a number.
    s.at(kDay + 86400, "tomorrow");
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"log." + day_of(kDay), "log." + day_of(kDay + 86400)}));
    EXPECT_NE(root.read("/log/log." + day_of(kDay + 86400)).find("tomorrow"), std::string::npos);
}

TEST(OapiLog, KeyValueQuoting)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain-text_1.2/x@y^z+", "plain-text_1.2/x@y^z+"},
        {"two words", "\"two words\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nend\x01", "\"line\\nend\\x01\""},
        {"【日志】", "\"【日志】\""},
        {"data:{\"a\":1}", "\"data:{\\\"a\\\":1}\""},
    };
    // Spaces, quotes, backslashes, control characters and text outside ASCII make a value quoted.
    // The Chinese text keeps its bytes inside the quotes, while byte 1 becomes \x01.
    for (const auto& c : cases) EXPECT_EQ(logger::KvValue(c.in), c.out) << c.in;

    logger::KvFormatter f;
    spdlog::details::log_msg msg(spdlog::source_loc{}, "t", spdlog::level::warn, "request path: /openapi/x");
    msg.time = spdlog::log_clock::from_time_t(kDay);
    spdlog::memory_buf_t buf;
    f.format(msg, buf);
    char stamp[32];
    struct tm tm;
    localtime_r(&kDay, &tm);
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    EXPECT_EQ(std::string(buf.data(), buf.size()),
              std::string("time=\"") + stamp + "\" level=warning msg=\"request path: /openapi/x\"\n");
}

// The failing Init comes first to show that it does not count as the one that takes effect: the
// next call can still set up the log.
TEST(OapiLog, InitOnceAndItsFailure)
{
    TempBoardRoot root;
    // A file where the directory should be: the writer cannot be made.
    root.write("/blocked", "");
    std::string err;
    EXPECT_EQ(logger::Init(root.at("/blocked/sub"), logger::kInfo, 2097152, 5, &err), -1);
    EXPECT_FALSE(err.empty());

    ASSERT_EQ(logger::Init(root.at("/first"), logger::kInfo, 2097152, 5, &err), 0);
    // Answers 0 like the first call but changes nothing, so the records below go to /first and
    // /second gets no file.
    EXPECT_EQ(logger::Init(root.at("/second"), logger::kInfo, 2097152, 5, &err), 0);
    logger::Info("after both");
    logger::Debug("below the level");
    // Records pass through a queue to a writer task, so the file may lack them until this returns.
    logger::Flush();
    EXPECT_EQ(files_in(root.at("/second")).size(), 0u);
    std::vector<std::string> names = files_in(root.at("/first"));
    ASSERT_EQ(names.size(), 1u);
    std::string text = root.read("/first/" + names[0]);
    // Init writes this record itself, ahead of those of the test.
    EXPECT_NE(text.find("level=info msg=\"【日志】初始化成功。\"\n"), std::string::npos);
    EXPECT_NE(text.find("msg=\"after both\""), std::string::npos);
    EXPECT_EQ(text.find("below the level"), std::string::npos);
}
