// The system calls of every settings write, under strace: SIGKILL keeps the
// page cache, so the kill tests alone would not see a missing fsync. Each
// writer must create its temporary file in the file's folder, fsync it,
// rename it onto the file, then fsync the folder, and never open the file
// itself for writing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/powercut/cgi_writers.h"
#include "tests/powercut/kill_support.h"
#include "tests/powercut/strace_order.h"
#include "tests/powercut/writers.h"
#include "tests/support/temp_board_root.h"

namespace powercut {
namespace {

// Several calls can open or rename a file, so the variants are listed together. write is needed to
// notice data written after the fsync, and close because descriptor numbers are reused, as 3 is in
// the sample log below.
const char* const kTrace = "trace=openat,open,creat,write,fsync,fdatasync,rename,renameat,renameat2,close";

// Returns the first executable strace on PATH, or an empty string when there is none, which makes
// the tests skip.
std::string find_strace()
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string d;
    while (std::getline(dirs, d, ':'))
        if (access((d + "/strace").c_str(), X_OK) == 0) return d + "/strace";
    return std::string();
}

// Runs argv under strace; the log, or "" when the program failed.
std::string traced(const TempBoardRoot& root, const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env = {}, const std::string& stdinText = std::string())
{
    const std::string log = root.path() + "/strace.log";
    // LeakSanitizer cannot run under ptrace.
    std::map<std::string, std::string> tracedEnv = env;
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Appended last because a later option overrides an earlier one, so the caller's other
    // settings stay in force.
    tracedEnv["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    // -f follows child processes and puts the pid before each line, and -o keeps the trace apart
    // from the program's own output.
    std::vector<std::string> full = {find_strace(), "-f", "-qq", "-s", "256", "-o", log, "-e", kTrace};
    full.insert(full.end(), argv.begin(), argv.end());
    Child c = spawn(full, tracedEnv, stdinText);
    // strace passes on the exit status of the program it runs, so a failing program yields an
    // empty log here and not a half trace that looks like a missing step.
    if (c.pid <= 0 || reap(c) != 0) return std::string();
    return read_file(log);
}

// Puts each fault on a line of its own; no faults give an empty string.
std::string faults_text(const std::vector<std::string>& faults)
{
    std::string s;
    for (const std::string& f : faults) s += "\n  " + f;
    return s;
}

class StraceTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so traced() is not reached without
        // strace. The checker's own test below does not use this fixture and runs anywhere.
        if (find_strace().empty()) GTEST_SKIP() << "strace is not installed (scripts/install.sh installs it)";
    }
};

TEST_F(StraceTest, EveryStoreWriterReplacesItsFilesInOrder)
{
    const std::string driver = binary_dir() + "/tests/powercut_writer";
    for (const Writer& w : writers()) {
        TempBoardRoot root;
        // An untraced run first puts the files in place, so the traced one has to replace existing
        // files and not merely create them.
        Child seed = spawn({driver, w.name, "once", "0"});
        ASSERT_EQ(reap(seed), 0) << w.name;
        const std::string log = traced(root, {driver, w.name, "once", "1"});
        ASSERT_FALSE(log.empty()) << w.name;
        const std::vector<Syscall> calls = parse_strace(log);
        for (const char* p : w.paths) {
            // The second call only builds the failure message.
            EXPECT_TRUE(check_replace_order(calls, root.at(p)).empty())
                << w.name << ", " << p << ":" << faults_text(check_replace_order(calls, root.at(p)));
        }
    }
}

TEST_F(StraceTest, EverySettingsPageProgramReplacesItsFilesInOrder)
{
    for (const CgiWriter& w : cgi_writers()) {
        TempBoardRoot root;
        // Writes image 0 first, so that the traced run has something to replace.
        Child seed = start_cgi(w, root, 0);
        ASSERT_EQ(reap(seed), 0) << w.program;
        // strace has to be the program started, so start_cgi() cannot be used here and its steps
        // are repeated by hand. For advancedget this removes the new file again; without that the
        // run would have nothing to write.
        if (w.prepare != nullptr) w.prepare(root, 1);
        const char* form = w.forms[1];
        const std::string log =
            traced(root, {binary_dir() + "/bin/cgi/" + w.program}, cgi_env(root, form), form != nullptr ? form : "");
        ASSERT_FALSE(log.empty()) << w.program;
        const std::vector<Syscall> calls = parse_strace(log);
        for (const char* p : w.paths) {
            EXPECT_TRUE(check_replace_order(calls, root.at(p)).empty())
                << w.program << ", " << p << ":" << faults_text(check_replace_order(calls, root.at(p)));
        }
    }
}

// The checker itself, on logs of the faults it is there to find.
TEST(StraceOrder, FindsEachFault)
{
    // A correct replacement as strace prints it. Descriptor 3 is first the temporary file and,
    // once closed, the folder, so the checker must follow opens and closes. The folder's fsync is
    // split in two by a line of process 8, as happens when several processes are traced.
    const std::string good =
        "7 openat(AT_FDCWD, \"/r/cfg.tmp.Ab12Cd\", O_RDWR|O_CREAT|O_EXCL, 0600) = 3\n"
        "7 write(3, \"\\1\\2\", 2) = 2\n"
        "7 fsync(3)                = 0\n"
        "7 close(3) = 0\n"
        "7 rename(\"/r/cfg.tmp.Ab12Cd\", \"/r/cfg\") = 0\n"
        "7 openat(AT_FDCWD, \"/r\", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = 3\n"
        "7 fsync(3 <unfinished ...>\n"
        "8 close(4) = 0\n"
        "7 <... fsync resumed>)    = 0\n"
        "7 close(3) = 0\n";
    // The correct log must give no fault, or the faults found below could be false alarms.
    EXPECT_TRUE(check_replace_order(parse_strace(good), "/r/cfg").empty())
        << faults_text(check_replace_order(parse_strace(good), "/r/cfg"));

    // Removes the first occurrence of line. If good no longer contains it, find gives npos and
    // erase throws, so an outdated pattern cannot quietly test the correct log.
    auto without = [&](const std::string& line) {
        std::string s = good;
        s.erase(s.find(line), line.size());
        return s;
    };
    // Replaces the first occurrence of from and throws in the same way when it is not there.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // Each log differs from good in one place. The second writes again after the fsync, so the
    // earlier fsync no longer covers all the data. The third closes the folder where it should be
    // synced. In the last the rename returns -1, and a failed call must not count as done.
    const struct {
        std::string log;
        std::string fault;
    } cases[] = {
        {without("7 fsync(3)                = 0\n"), "not fsynced"},
        {with("7 fsync(3)                = 0\n7 close(3) = 0\n", "7 fsync(3) = 0\n7 write(3, \"x\", 1) = 1\n"),
         "not fsynced"},
        {with("7 fsync(3 <unfinished ...>\n", "7 close(3 <unfinished ...>\n"), "folder /r not fsynced"},
        {with("\"/r/cfg.tmp.Ab12Cd\", O_RDWR", "\"/tmp/cfg.tmp.Ab12Cd\", O_RDWR"), "no creation"},
        {with("rename(\"/r/cfg.tmp.Ab12Cd\"", "rename(\"/tmp/cfg.tmp.Ab12Cd\""), "outside the file's folder"},
        {good + "7 openat(AT_FDCWD, \"/r/cfg\", O_WRONLY|O_TRUNC) = 5\n", "opened for writing"},
        {with("rename(\"/r/cfg.tmp.Ab12Cd\", \"/r/cfg\") = 0", "rename(\"/r/cfg.tmp.Ab12Cd\", \"/r/cfg\") = -1 EACCES"),
         "no rename"},
    };
    for (const auto& c : cases) {
        // One change can cause several faults, so the expected text has to be among them but need
        // not be the only one.
        const std::string found = faults_text(check_replace_order(parse_strace(c.log), "/r/cfg"));
        EXPECT_NE(found.find(c.fault), std::string::npos) << c.fault << " not found in:" << found << "\nlog:\n"
                                                          << c.log;
    }
}

}  // namespace
}  // namespace powercut
