// Helpers of the power-cut tests: the number of kills, random delays,
// spawning a program and killing it, and the temporary files a killed write
// leaves beside a record.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace powercut {

// Kills per writer: POWERCUT_KILLS, else 100.
inline int kills_per_writer()
{
    const char* v = std::getenv("POWERCUT_KILLS");
    const int n = v != nullptr ? std::atoi(v) : 0;
    return n > 0 ? n : 100;
}

inline std::string binary_dir()
{
    const char* bin = std::getenv("CC_BINARY_DIR");
    return bin != nullptr ? bin : ".";
}

// Microseconds to milliseconds, evenly over the orders of magnitude.
class Delays {
   public:
    explicit Delays(unsigned seed, double maxUs = 5000.0) : rng_(seed), maxUs_(maxUs) {}
    std::chrono::microseconds next()
    {
        std::uniform_real_distribution<double> e(0.0, std::log(maxUs_));
        return std::chrono::microseconds(static_cast<long>(std::exp(e(rng_))));
    }

   private:
    std::mt19937 rng_;
    double maxUs_;
};

inline std::string read_file(const std::string& full, bool* exists = nullptr)
{
    struct stat st;
    if (exists != nullptr) *exists = ::stat(full.c_str(), &st) == 0;
    std::ifstream in(full, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Names "<base>.tmp.*" in the folder of full.
inline std::vector<std::string> temps_beside(const std::string& full)
{
    std::vector<std::string> out;
    const size_t slash = full.rfind('/');
    const std::string dir = full.substr(0, slash);
    const std::string prefix = full.substr(slash + 1) + ".tmp.";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return out;
    while (dirent* e = readdir(d))
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) out.push_back(dir + "/" + e->d_name);
    closedir(d);
    return out;
}

// A started program: its pid and the read end of its standard output.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

// Starts argv[0] with the environment of this process plus env, standard
// input from stdinText (written before it starts) and standard output on a
// pipe. posix_spawn: a fork of a sanitizer build's large address space would
// cost more than the run itself.
inline Child spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                   const std::string& stdinText = std::string())
{
    Child c;
    int out[2];
    int in[2];
    if (pipe2(out, O_CLOEXEC) != 0) return c;
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return c;
    }
    // Small forms fit the pipe buffer: written before the program starts.
    if (!stdinText.empty() && write(in[1], stdinText.data(), stdinText.size()) < 0) {
    }
    close(in[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::map<std::string, std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq != nullptr) all[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& kv : env) all[kv.first] = kv.second;
    std::vector<std::string> envText;
    for (const auto& kv : all) envText.push_back(kv.first + "=" + kv.second);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data()) == 0) c.pid = pid;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    c.out = out[0];
    if (c.pid <= 0) {
        close(c.out);
        c.out = -1;
    }
    return c;
}

// Waits up to ms for one byte of the child's output; true when it came.
inline bool wait_ready(const Child& c, int ms)
{
    pollfd p{c.out, POLLIN, 0};
    char b = 0;
    return poll(&p, 1, ms) == 1 && read(c.out, &b, 1) == 1;
}

// Kills the child (if it still runs) and reaps it; true when SIGKILL ended it.
inline bool kill_and_reap(Child& c)
{
    kill(c.pid, SIGKILL);
    int st = 0;
    while (waitpid(c.pid, &st, 0) < 0 && errno == EINTR) {
    }
    close(c.out);
    c.pid = -1;
    return WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL;
}

// Runs the child to its end, discarding its output; its exit status or -1.
inline int reap(Child& c)
{
    char buf[4096];
    while (read(c.out, buf, sizeof buf) > 0) {
    }
    close(c.out);
    int st = 0;
    while (waitpid(c.pid, &st, 0) < 0 && errno == EINTR) {
    }
    c.pid = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace powercut
