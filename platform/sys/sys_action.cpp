/*
 * Carries out actions that change the host, or in the simulated build appends them to a log
 * instead. The reboot and telnetd calls build a word list for sys_action, as does the simulated
 * time setting.
 */
#include "platform/sys/sys.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>
#include <cstdio>
#include <mutex>

namespace {
std::mutex g_actionMutex;
}

int sys_action(const std::vector<std::string>& words)
{
    std::string line;
    for (const auto& w : words) {
        if (!line.empty()) line += ' ';
        line += w;
    }
    line += '\n';
#if defined(BOARD_SIM)
    // Held across open and write, so threads log one action at a time.
    std::lock_guard<std::mutex> lock(g_actionMutex);
    if (board_mkdirs("/run") != 0) return -1;
    std::string path = board_path("/run/actions.log");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    ssize_t n = write(fd, line.data(), line.size());
    close(fd);
    return n == static_cast<ssize_t>(line.size()) ? 0 : -1;
#else
    // The real board carries the action out through its own tool.
    return proc_run(words) == 0 ? 0 : -1;
#endif
}

int sys_action_reboot()
{
    return sys_action({"reboot"});
}

int sys_action_settimeofday(time_t seconds)
{
#if defined(BOARD_SIM)
    return sys_action({"settimeofday", std::to_string(static_cast<long long>(seconds))});
#else
    // The microseconds are set to 0.
    struct timeval tv = {seconds, 0};
    return settimeofday(&tv, nullptr);
#endif
}

int sys_action_telnetd(bool start)
{
    if (start) return sys_action({"telnetd"});
    // pkill fails when nothing matches, so on the real board stopping a telnetd that is not
    // running gives -1.
    return sys_action({"pkill", "telnetd"});
}
