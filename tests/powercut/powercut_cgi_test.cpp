// Power cut while a settings page's program writes: the real CGI program,
// run again and again with two forms in turn, is killed at random moments;
// each file it writes is then one whole image that its loader takes, and the
// start-up cleanup removes what a killed write left.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/cnt_ctrl_app/store/stale_temps.h"
#include "tests/powercut/cgi_writers.h"
#include "tests/powercut/kill_support.h"
#include "tests/support/temp_board_root.h"

namespace powercut {
namespace {

class PowerCutCgi : public ::testing::TestWithParam<CgiWriter> {};

TEST_P(PowerCutCgi, KilledProgramLeavesOneWholeImageThatLoads)
{
    const CgiWriter& w = GetParam();
    TempBoardRoot root;

    // Each form run to its end: the images, what the loader takes, how long
    // a run takes (the kills fall within that).
    std::map<std::string, std::string> files[2];
    std::string loaded[2];
    std::vector<double> runUs;
    for (int round = 0; round < 3; ++round) {
        for (int i : {1, 0}) {
            const auto t0 = std::chrono::steady_clock::now();
            Child c = start_cgi(w, root, i);
            ASSERT_GT(c.pid, 0);
            ASSERT_EQ(reap(c), 0) << w.program << " form " << i;
            runUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            for (const char* p : w.paths) files[i][p] = read_file(root.at(p));
            if (w.load != nullptr) loaded[i] = w.load(root);
        }
    }
    for (const char* p : w.paths) ASSERT_NE(files[0][p], files[1][p]) << p << ": the two images are the same";
    if (w.load != nullptr) {
        ASSERT_NE(loaded[0], loaded[1]) << "the loader takes the two images alike";
        ASSERT_NE(loaded[0], "refused");
    }
    // The kills fall within a run: the span shrinks after a run that ended
    // before its kill and grows after a kill, so most runs are killed
    // whatever the machine's load.
    std::sort(runUs.begin(), runUs.end());
    const double runMedianUs = runUs[runUs.size() / 2];
    double spanUs = runMedianUs;
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>()(w.program)));
    const int want = kills_per_writer();
    int kills = 0;
    int runs = 0;
    int leftovers = 0;
    int missing = 0;
    for (int i = 1; kills < want; i ^= 1) {
        ASSERT_LT(runs, 50 * want) << "the program ends before it can be killed";
        ++runs;
        Child c = start_cgi(w, root, i);
        ASSERT_GT(c.pid, 0);
        std::this_thread::sleep_for(
            std::chrono::microseconds(static_cast<long>(std::uniform_real_distribution<double>(0.0, spanUs)(rng))));
        if (kill_and_reap(c)) {
            ++kills;
            spanUs *= 1.02;
        } else {
            spanUs = std::max(50.0, spanUs * 0.9);
        }

        for (const char* p : w.paths) {
            bool exists = false;
            const std::string bytes = read_file(root.at(p), &exists);
            leftovers += static_cast<int>(temps_beside(root.at(p)).size());
            if (!exists && w.mayBeMissing) {
                ++missing;
                continue;
            }
            ASSERT_TRUE(exists) << "run " << runs << ": " << p << " is gone";
            ASSERT_TRUE(bytes == files[0][p] || bytes == files[1][p])
                << "run " << runs << ": " << p << " holds " << bytes.size() << " bytes, neither image";
            // A migration writes the image of the old file it found.
            if (w.mayBeMissing) {
                ASSERT_EQ(bytes, files[i][p]) << "run " << runs;
            }
        }
        if (w.load != nullptr) {
            const std::string got = w.load(root);
            ASSERT_TRUE(got == loaded[0] || got == loaded[1]) << "run " << runs << ": the loader took another value";
        }
        store_remove_stale_temps();
        for (const char* p : w.paths) {
            ASSERT_TRUE(temps_beside(root.at(p)).empty()) << "run " << runs << ": start-up left a temporary of " << p;
        }
    }
    std::printf("%s: %d kills in %d runs (a run takes %.0f us), %d temporary files removed, %d files not yet written\n",
                w.program, kills, runs, runMedianUs, leftovers, missing);
}

INSTANTIATE_TEST_SUITE_P(All, PowerCutCgi, ::testing::ValuesIn(cgi_writers()),
                         [](const ::testing::TestParamInfo<CgiWriter>& i) { return std::string(i.param.program); });

}  // namespace
}  // namespace powercut
