// Power cut at any moment of a settings write: each writer's driver is killed
// at random while it writes two images in turn; every file is then whole
// (one of the two images), its loader takes it, and the start-up cleanup
// removes what the killed write left.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "app/cnt_ctrl_app/store/stale_temps.h"
#include "lib/records/records.h"
#include "tests/powercut/kill_support.h"
#include "tests/powercut/writers.h"
#include "tests/support/temp_board_root.h"

namespace powercut {
namespace {

std::vector<std::string> writer_names()
{
    std::vector<std::string> names;
    for (const Writer& w : writers()) names.push_back(w.name);
    return names;
}

class PowerCutWriter : public ::testing::TestWithParam<std::string> {};

TEST_P(PowerCutWriter, KilledWriteLeavesOneWholeImageThatLoads)
{
    const Writer* w = find_writer(GetParam());
    ASSERT_NE(w, nullptr);
    TempBoardRoot root;

    // The two images as the writer makes them, and what the loader takes from
    // each; image 0 stays as the file before the loop.
    std::map<std::string, std::string> files[2];
    std::string loaded[2];
    for (int i : {1, 0}) {
        w->write(i);
        for (const char* p : w->paths) {
            files[i][p] = read_file(root.at(p));
            if (w->classify != nullptr) {
                ASSERT_EQ(w->classify(files[i][p]), i) << p;
            }
        }
        if (w->load != nullptr) loaded[i] = w->load();
    }
    for (const char* p : w->paths) {
        if (w->classify == nullptr) {
            ASSERT_NE(files[0][p], files[1][p]) << p << ": the two images are the same";
        }
    }
    if (w->load != nullptr) {
        ASSERT_NE(loaded[0], loaded[1]) << "the loader takes the two images alike";
    }

    const std::string driver = binary_dir() + "/tests/powercut_writer";
    const int want = kills_per_writer();
    Delays delays(static_cast<unsigned>(std::hash<std::string>()(w->name)));
    int leftovers = 0;
    int seen[2] = {0, 0};
    for (int kill = 1; kill <= want; ++kill) {
        Child c = spawn({driver, w->name, "loop"});
        ASSERT_GT(c.pid, 0);
        ASSERT_TRUE(wait_ready(c, 60000)) << "the driver did not start";
        std::this_thread::sleep_for(delays.next());
        ASSERT_TRUE(kill_and_reap(c)) << "kill " << kill << ": the driver ended by itself";

        for (const char* p : w->paths) {
            bool exists = false;
            const std::string bytes = read_file(root.at(p), &exists);
            ASSERT_TRUE(exists) << "kill " << kill << ": " << p << " is gone";
            const int img = w->classify != nullptr ? w->classify(bytes)
                            : bytes == files[0][p] ? 0
                            : bytes == files[1][p] ? 1
                                                   : -1;
            ASSERT_NE(img, -1) << "kill " << kill << ": " << p << " holds " << bytes.size() << " bytes, neither image";
            ++seen[img];
            leftovers += static_cast<int>(temps_beside(root.at(p)).size());
        }
        if (w->load != nullptr) {
            const std::string got = w->load();
            ASSERT_TRUE(got == loaded[0] || got == loaded[1]) << "kill " << kill << ": the loader took another value";
        }
        store_remove_stale_temps();
        for (const char* p : w->paths) {
            ASSERT_TRUE(temps_beside(root.at(p)).empty()) << "kill " << kill << ": start-up left a temporary of " << p;
        }
    }
    std::printf("%s: %d kills, images 0/1 found %d/%d times, %d temporary files removed\n", w->name, want, seen[0],
                seen[1], leftovers);
}

INSTANTIATE_TEST_SUITE_P(All, PowerCutWriter, ::testing::ValuesIn(writer_names()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// The table drives every file the store's start-up cleans up after (the
// network side file has one writer, networkset, driven by the CGI test).
TEST(PowerCutWriters, CoverEveryTemporaryWrittenFile)
{
    std::set<std::string> driven = {REC_PATH_NET_ADV_JSON};
    for (const Writer& w : writers()) driven.insert(w.paths.begin(), w.paths.end());
    for (const std::string& p : store_temp_written_files()) EXPECT_TRUE(driven.count(p) == 1) << p << " is not driven";
    const std::vector<std::string> known = store_temp_written_files();
    for (const std::string& p : driven)
        EXPECT_TRUE(std::find(known.begin(), known.end(), p) != known.end()) << p << " is not cleaned up at start";
}

}  // namespace
}  // namespace powercut
