// Temporary files of interrupted record writes: a write killed between its
// temporary file and the rename, then a store start-up that clears what it
// left and loads the old record.
#include "app/cnt_ctrl_app/store/stale_temps.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "lib/records/record_file.h"
#include "lib/records/records.h"
#include "tests/app/cnt_ctrl_app/store/stale_temps/temp_writers.h"
#include "tests/app/cnt_ctrl_app/store/store_cfg/store_cfg_fixture.h"

namespace {

// Set in a child that is to die at its next rename.
std::atomic<bool> g_killAtRename{false};

}  // namespace

// Every rename of this program passes here: a write of the records' one write
// path can be killed exactly between its temporary file and the rename.
extern "C" int rename(const char* from, const char* to)
{
    if (g_killAtRename.load()) kill(getpid(), SIGKILL);
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

// Names in a folder that start with prefix.
std::vector<std::string> names_with(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) out.push_back(e->d_name);
    }
    closedir(d);
    return out;
}

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

using StaleTempsTest = StoreCfgTest;

TEST_F(StaleTempsTest, WriteKilledBeforeRenameLeavesOldRecordAndNoLeftoverAfterRestart)
{
    const central_ctrl_cfg oldCfg = record_with('A');
    const central_ctrl_cfg newCfg = record_with('B');
    root_.write(REC_PATH_DEVCFG, devcfg_image(bytes_of(oldCfg)));

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        load_device_id();
        load_config();
        set_sys_cfg(&newCfg);
        g_killAtRename = true;
        save_config();
        _exit(0);  // not reached: the rename kills
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the write was not killed";

    const std::string dir = root_.at("/opt/smp86xx");
    const std::vector<std::string> left = names_with(dir, "devcfg.tmp.");
    ASSERT_EQ(1u, left.size()) << "the killed write left no temporary file";
    EXPECT_EQ(devcfg_image(bytes_of(newCfg)), root_.read("/opt/smp86xx/" + left[0]));
    EXPECT_EQ(devcfg_image(bytes_of(oldCfg)), root_.read(REC_PATH_DEVCFG));

    testing::internal::CaptureStdout();
    central_ctrl_init_sys_state();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find(left[0] + ", left by an interrupted write")) << out;

    EXPECT_TRUE(names_with(dir, "devcfg.tmp.").empty());
    EXPECT_EQ(devcfg_image(bytes_of(oldCfg)), root_.read(REC_PATH_DEVCFG));
    const central_ctrl_cfg loaded = sys_cfg_get_sys_cfg_copy();
    EXPECT_EQ(0, std::memcmp(&loaded, &oldCfg, sizeof loaded));
}

TEST_F(StaleTempsTest, OnlyTemporaryNamesOfOwnedRecordsAreRemoved)
{
    struct Case {
        const char* path;
        bool removed;
    };
    const Case cases[] = {
        {"/opt/smp86xx/devcfg.tmp.Ab3xY9", true},
        {"/opt/smp86xx/config/cntTroubleSt.tmp.zzzzzz", true},
        {"/opt/smp86xx/rfdevName.tmp.000000", true},
        {"/var/config.tmp.QWERTY", true},
        {"/opt/smp86xx/usr/etc/boa/www.passwd.tmp.Pw0001", true},
        {"/opt/smp86xx/devcfg.tmp.AB", false},       // too short
        {"/opt/smp86xx/devcfg.tmp.ABCDEFG", false},  // too long
        {"/opt/smp86xx/devcfg.tmp.ABC-12", false},   // not a mkstemp character
        {"/opt/smp86xx/devcfg.tmpABCDEF", false},
        {"/opt/smp86xx/notARecord.tmp.ABCDEF", false},
        {"/opt/smp86xx/devcfg", false},
    };
    for (const Case& c : cases) root_.write(c.path, "x");
    mkdir(root_.at("/opt/smp86xx/devcfg.tmp.DIR123").c_str(), 0755);
    // A record behind a link is written, and left over, beside its target.
    root_.write("/data/netcfg", "n");
    root_.write("/data/netcfg.tmp.LINK01", "t");
    ASSERT_EQ(0, symlink(root_.at("/data/netcfg").c_str(), root_.at(REC_PATH_NET).c_str()));

    EXPECT_EQ(6, store_remove_stale_temps());
    for (const Case& c : cases) EXPECT_EQ(!c.removed, exists(root_.at(c.path))) << c.path;
    EXPECT_TRUE(exists(root_.at("/opt/smp86xx/devcfg.tmp.DIR123")));
    EXPECT_FALSE(exists(root_.at("/data/netcfg.tmp.LINK01")));
    EXPECT_EQ("n", root_.read(REC_PATH_NET));
}

// Another process's write in hand holds its temporary file locked until the
// rename: a start-up meanwhile leaves it; once the writer is gone it goes.
TEST_F(StaleTempsTest, TemporaryFileLockedByItsWriterIsKept)
{
    const std::string temp = "/opt/smp86xx/config/thirdAudCfg.tmp.Lk0001";
    root_.write(temp, "x");
    int fd = open(root_.at(temp).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    EXPECT_EQ(0, store_remove_stale_temps());
    EXPECT_TRUE(exists(root_.at(temp)));
    close(fd);
    EXPECT_EQ(1, store_remove_stale_temps());
    EXPECT_FALSE(exists(root_.at(temp)));
}

}  // namespace

// Each path the sources hand to the temporary-file write, directly or through
// a function that passes its path parameter on, is in the list whose
// leftovers are removed at start.
TEST(StaleTempsList, HoldsEveryFileWrittenThroughATemporaryFile)
{
    const char* top = getenv("CC_SOURCE_DIR");
    ASSERT_NE(top, nullptr);
    const auto files = tempwriters::read_sources(top, {"app", "lib", "web", "tools"});
    const tempwriters::Result found = tempwriters::collect(files, "lib/records/record_file.cpp");
    for (const auto& u : found.unresolved)
        ADD_FAILURE() << u.where << ": cannot tell which file \"" << u.arg << "\" is";
    // The collection itself works: the main settings and the password file.
    EXPECT_EQ(found.paths.count(REC_PATH_DEVCFG), 1u);
    EXPECT_EQ(found.paths.count("/opt/smp86xx/usr/etc/boa/www.passwd"), 1u);
    const std::vector<std::string> listed = store_temp_written_files();
    for (const auto& [path, where] : found.paths) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), path), listed.end())
            << path << " (written at " << where << ") is not in the list of stale temporaries";
    }
}
