// The main program on a board root holding only the interface address prints
// the derived device id on its standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_board_root.h"

extern char** environ;

namespace {

TEST(StoreStartupE2E, MainProgramPrintsTheDerivedDeviceId)
{
    // The build directory comes from the environment. ASSERT stops here, since a null pointer must
    // not reach the std::string below.
    const char* binDir = getenv("CC_BINARY_DIR");
    ASSERT_NE(binDir, nullptr);
    std::string program = std::string(binDir) + "/bin/central_controller";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;

    TempBoardRoot root;
    root.write("/sys/class/net/eth0/address", "02:00:00:00:01:00\n");

    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and its copy of the read end is
    // closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);  // BOARD_ROOT is set
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end. Otherwise read would never report the end of the
    // stream if the program exited early, and the loop would run to its deadline.
    close(pipeFd[1]);
    ASSERT_EQ(rc, 0);

    // The program flushes its output once a second; wait for the line.
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A read may end in the middle of the line, so both the marker and a newline after it are
    // required.
    while (out.find("dev id:") == std::string::npos || out.find('\n', out.find("dev id:")) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) break;
        pollfd p = {pipeFd[0], POLLIN, 0};
        // The short wait brings the loop back to the deadline check even when nothing is printed.
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[4096];
        ssize_t n = read(pipeFd[0], buf, sizeof(buf));
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    // The program is stopped by force and reaped before root goes out of scope, so it no longer
    // uses the directory when that is removed.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(pipeFd[0]);

    EXPECT_NE(out.find("dev id:2800000256\n"), std::string::npos) << out;
}

}  // namespace
