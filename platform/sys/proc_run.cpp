/*
 * Runs a program as a child process with an optional time limit and optional capture of its
 * standard output. proc_run spawns the child in its own process group, drains the pipe first and
 * then waits for the exit status. One deadline covers both phases, so time spent reading is no
 * longer available for waiting.
 */
#include "platform/sys/sys.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ctime>

extern char** environ;

namespace {

uint64_t mono_now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// A deadline of 0 stands for no limit.
bool deadline_passed(uint64_t deadline)
{
    return deadline != 0 && mono_now_ms() >= deadline;
}

// Reads the child's output until it closes the pipe or the deadline passes.
void read_output(int fd, std::string* out, uint64_t deadline)
{
    char buf[4096];
    while (!deadline_passed(deadline)) {
        struct pollfd pfd = {fd, POLLIN, 0};
        // Waits in slices of 50 ms, so the deadline is checked even while the child prints
        // nothing.
        int r = poll(&pfd, 1, 50);
        if (r < 0 && errno != EINTR) return;
        if (r <= 0) continue;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            // Text already in out stays in front of the captured output.
            out->append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

// Waits for the child and returns its wait status; kills it at the deadline (-1).
int wait_child(pid_t pid, uint64_t deadline)
{
    int status = 0;
    for (;;) {
        // Without a deadline this blocks until the child ends; with one it polls, sleeping 5 ms
        // between tries.
        pid_t w = waitpid(pid, &status, deadline == 0 ? 0 : WNOHANG);
        if (w == pid) return status;
        if (w < 0 && errno != EINTR) return -1;
        if (deadline_passed(deadline)) {
            kill(-pid, SIGKILL);  // the child leads its own group: take its children too
            // Reaps the killed child, which would otherwise remain as a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        struct timespec ts = {0, 5 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
}

}  // namespace

int proc_run(const std::vector<std::string>& argv, std::string* out, int timeout_ms)
{
    if (argv.empty() || argv[0].empty()) return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers refer to argv's own strings, so argv must stay unchanged until the spawn.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out != nullptr) {
        // Close-on-exec keeps both pipe ends out of the child; the dup2 copy on standard output
        // survives the exec.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling (SIGPIPE may be ignored here).
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &def);
    // Group 0 makes the child leader of a new group numbered by its pid, which kill(-pid) in
    // wait_child depends on.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    int rc = argv[0].find('/') == std::string::npos ? posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ)
                                                    : posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent must drop its write end before reading, or read_output would never see the end of
    // the output.
    if (pipeFds[1] >= 0) close(pipeFds[1]);
    if (rc != 0) {
        if (pipeFds[0] >= 0) close(pipeFds[0]);
        return -1;
    }
    // The clock is cut to whole milliseconds, so 1 is added to avoid ending early: 500 ms asked at
    // 1000.9 ms gives a deadline of 1501.
    const uint64_t deadline = timeout_ms < 0 ? 0 : mono_now_ms() + static_cast<uint64_t>(timeout_ms) + 1;
    if (pipeFds[0] >= 0) {
        read_output(pipeFds[0], out, deadline);
        close(pipeFds[0]);
    }
    int status = wait_child(pid, deadline);
    if (status < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
