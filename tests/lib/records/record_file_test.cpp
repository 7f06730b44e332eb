// File I/O of the settings records: reads, the temporary-file write path,
// kept tails, modes and the byte sum.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "lib/records/record_file.h"
#include "tests/support/temp_board_root.h"

namespace {

int count_entries(const std::string& dir)
{
    int n = 0;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return -1;
    while (dirent* e = readdir(d)) {
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    }
    closedir(d);
    return n;
}

}  // namespace

TEST(RecordFile, ReadTellsMissingFromUnreadableAndReportsShortReads)
{
    TempBoardRoot root;
    char buf[8] = {};
    EXPECT_EQ(record_file_read("/opt/smp86xx/none", buf, sizeof buf), RECORD_FILE_MISSING);

    root.write("/opt/smp86xx/dummy", "");
    ASSERT_EQ(symlink("loop", root.at("/opt/smp86xx/loop").c_str()), 0);  // ELOOP
    EXPECT_EQ(record_file_read("/opt/smp86xx/loop", buf, sizeof buf), RECORD_FILE_NO_OPEN);

    root.write("/opt/smp86xx/short", "abc");
    EXPECT_EQ(record_file_read("/opt/smp86xx/short", buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(record_file_read("/opt/smp86xx/short", buf, 2, 1), 2);
    EXPECT_EQ(std::string(buf, 2), "bc");
    EXPECT_EQ(record_file_size("/opt/smp86xx/short"), 3);
}

TEST(RecordFile, WriteCreatesFoldersAndKeepsTheTailOfALongerFile)
{
    TempBoardRoot root;
    ASSERT_EQ(record_file_write("/opt/smp86xx/config/rec", "NEW", 3), 0);
    EXPECT_EQ(root.read("/opt/smp86xx/config/rec"), "NEW");

    root.write("/opt/smp86xx/config/rec", "0123456789");
    ASSERT_EQ(record_file_write("/opt/smp86xx/config/rec", "abcd", 4), 0);
    EXPECT_EQ(root.read("/opt/smp86xx/config/rec"), "abcd456789");

    // record_file_replace drops the tail (text side files).
    ASSERT_EQ(record_file_replace("/opt/smp86xx/config/rec", "xy", 2), 0);
    EXPECT_EQ(root.read("/opt/smp86xx/config/rec"), "xy");

    // No temporary file stays behind.
    EXPECT_EQ(count_entries(root.at("/opt/smp86xx/config")), 1);
}

TEST(RecordFile, ModesAndFailedWritesLeaveTheOldFile)
{
    TempBoardRoot root;
    root.write("/opt/smp86xx/config/secret", "old", 0644);
    ASSERT_EQ(record_file_write("/opt/smp86xx/config/secret", "new", 3, 0600), 0);
    struct stat st;
    ASSERT_EQ(stat(root.at("/opt/smp86xx/config/secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An existing private file stays private; a link is written through.
    ASSERT_EQ(record_file_write("/opt/smp86xx/config/secret", "newer", 5), 0);
    ASSERT_EQ(stat(root.at("/opt/smp86xx/config/secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(symlink("secret", root.at("/opt/smp86xx/config/link").c_str()), 0);
    ASSERT_EQ(record_file_write("/opt/smp86xx/config/link", "via", 3), 0);
    EXPECT_EQ(root.read("/opt/smp86xx/config/secret"), "viaer");
    struct stat lst;
    ASSERT_EQ(lstat(root.at("/opt/smp86xx/config/link").c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    ASSERT_EQ(unlink(root.at("/opt/smp86xx/config/link").c_str()), 0);

    // A directory in the file's place cannot be replaced: -1, nothing left over.
    ASSERT_EQ(mkdir(root.at("/opt/smp86xx/config/dir").c_str(), 0755), 0);
    uint64_t before = record_file_write_count();
    EXPECT_EQ(record_file_write("/opt/smp86xx/config/dir", "x", 1), -1);
    EXPECT_EQ(record_file_write_count(), before);
    EXPECT_EQ(count_entries(root.at("/opt/smp86xx/config")), 2);
}

TEST(RecordFile, ByteSumTakesBytesUnsignedAndWraps)
{
    std::string ff(480, '\xFF');
    EXPECT_EQ(record_byte_sum(ff.data(), ff.size()), 480u * 255u);
    std::string big(16843010u + 1u, '\xFF');  // 255 * 16843010 > 2^32
    EXPECT_EQ(record_byte_sum(big.data(), big.size()), static_cast<uint32_t>(255ull * big.size() & 0xFFFFFFFFull));
    EXPECT_EQ(record_byte_sum(nullptr, 0), 0u);
}
