/*
 * Checks size-based rotation by logging records of exactly 100 bytes, so the content of the log
 * and of every archive can be computed beforehand. record_text() makes one record without its
 * newline, and records() joins a range of them into the text a file should hold. The tests cover
 * archive names and counts, a lock file that cannot be created, and two rules that share one file.
 */
#include <dirent.h>

#include <cstdio>
#include <set>

#include "tests/platform/zlog/zlog_fixture.h"

namespace {

// 100-byte records "rec NNNN xxx...\n": ten fit in 1 KiB (1024 bytes).
std::string record_text(int n)
{
    char head[16];
    snprintf(head, sizeof head, "rec %04d ", n);
    // "rec 0007 " takes 9 characters, so 90 x's follow; the newline from the format or from
    // records() is the 100th byte.
    std::string s(head);
    return s + std::string(99 - s.size(), 'x');
}

// The range is half open: records(40, 50) holds records 40 to 49.
std::string records(int from, int to)
{
    std::string s;
    for (int n = from; n < to; ++n) s += record_text(n) + "\n";
    return s;
}

struct RotationCase {
    const char* what;
    const char* rotation;               // what follows the file path in the rule
    std::vector<const char*> archives;  // newest first
};

}  // namespace

class ZlogRotationTest : public ZlogFixture {
   protected:
    // Dot entries are skipped. A folder that cannot be opened gives an empty set, which fails the
    // comparison with the expected names. Comparing whole sets also catches an archive that should
    // have been deleted.
    std::set<std::string> log_folder() const
    {
        std::set<std::string> names;
        DIR* d = opendir(root_.at("/opt/log").c_str());
        if (d == nullptr) return names;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
        return names;
    }
};

TEST_F(ZlogRotationTest, RollsArchivesAndKeepsCount)
{
    const RotationCase cases[] = {
        {"three archives", ", 1KB * 3 ~ \"/opt/log/r.log.#r\"", {"r.log.0", "r.log.1", "r.log.2"}},
        {"keep all, default archive name", ",1kb*0", {"r.log.0", "r.log.1", "r.log.2", "r.log.3"}},
        {"no count keeps all", ", 1024", {"r.log.0", "r.log.1", "r.log.2", "r.log.3"}},
        {"padded index", ", 1KB * 2 ~ \"/opt/log/r.#2r.txt\"", {"r.00.txt", "r.01.txt"}},
    };
    // The lock file goes to /run so that log_folder() sees just the log and its archives.
    ASSERT_EQ(board_mkdirs("/run"), 0);
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The star stands outside the quotes so that the shell expands it while the path stays
        // quoted. Archives of the previous case would otherwise shift the numbering.
        ASSERT_EQ(system(("rm -rf '" + root_.at("/opt/log") + "'/*").c_str()), 0);
        ASSERT_EQ(init(std::string("[global]\nrotate lock file = /run/zlog.lock\n[formats]\nm = \"%m%n\"\n"
                                   "[rules]\nr.INFO \"/opt/log/r.log\"") +
                       c.rotation + "; m\n"),
                  0);
        EXPECT_TRUE(exists("/run/zlog.lock"));
        zlog_category_t* r = zlog_get_category("r");
        // 50 records make 5000 bytes, five files of ten. With three archives kept, records 0 to 9
        // are the ones dropped.
        for (int n = 0; n < 50; ++n) zlog_info(r, "%s", record_text(n).c_str());
        zlog_fini();

        // Rotation happens before the record that would pass 1 KiB: ten per file.
        EXPECT_EQ(root_.read("/opt/log/r.log"), records(40, 50));
        std::set<std::string> want = {"r.log"};
        for (size_t i = 0; i < c.archives.size(); ++i) {
            want.insert(c.archives[i]);
            // Archive 0 is the newest: i = 0 starts at record 30, i = 2 at 10 and i = 3 at 0.
            int first = 40 - 10 * static_cast<int>(i + 1);
            EXPECT_EQ(root_.read(std::string("/opt/log/") + c.archives[i]), records(first, first + 10))
                << c.archives[i];
        }
        EXPECT_EQ(log_folder(), want);
    }
}

TEST_F(ZlogRotationTest, LockFileFolderMustExist)
{
    testing::internal::CaptureStderr();
    // The lock file is opened during init(), so a missing folder shows there and not at the first
    // rotation.
    EXPECT_EQ(init("[global]\nrotate lock file = /nodir/zlog.lock\n[rules]\nr.INFO \"/opt/log/r.log\", 1KB * 3\n"), -1);
    testing::internal::GetCapturedStderr();
}

TEST_F(ZlogRotationTest, FollowsAFileRotatedByAnotherWriter)
{
    // Two rules on one file stand for two processes writing the same log.
    ASSERT_EQ(init("[global]\nrotate lock file = /opt/log/zlog.lock\n[formats]\nm = \"%m%n\"\n[rules]\n"
                   "a.INFO \"/opt/log/r.log\", 1KB * 9; m\n"
                   "b.INFO \"/opt/log/r.log\", 1KB * 9; m\n"),
              0);
    zlog_category_t* a = zlog_get_category("a");
    zlog_category_t* b = zlog_get_category("b");
    // Both rules write in turn, so both have the file open when it reaches 1000 bytes.
    for (int n = 0; n < 10; ++n) zlog_info(n % 2 ? b : a, "%s", record_text(n).c_str());
    zlog_info(a, "%s", record_text(10).c_str());  // a rotates
    // The 6 bytes would bring the archive to 1006, below 1024, so size alone would not make b
    // rotate. It has to notice that the path now leads to a new file.
    zlog_info(b, "short");                        // would still fit into the archive
    EXPECT_EQ(root_.read("/opt/log/r.log.0"), records(0, 10));
    EXPECT_EQ(root_.read("/opt/log/r.log"), records(10, 11) + "short\n");
}
