/*
 * Keeps a second process of the same name from running on one board root by holding a file lock on
 * /run/<name>.lock. The winner writes its pid there, and a loser reads that pid for its error
 * line.
 */
#include "platform/sys/sys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int board_instance_lock(const std::string& name)
{
    std::string path = board_path("/run/" + name + ".lock");
    if (board_mkdirs("/run") != 0) {
        printf("Error:  cannot make %s\n", board_path("/run").c_str());
        return -1;
    }
    // Opened without O_TRUNC: the lock is not yet won here, and truncating would wipe the holder's
    // pid.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        printf("Error:  cannot open %s\n", path.c_str());
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char buf[32] = {0};
        // One byte less than the zeroed buffer is read, so strtol finds a terminator.
        ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
        long pid = n > 0 ? strtol(buf, nullptr, 10) : 0;
        close(fd);
        if (pid > 0) {
            printf("Error:  %s already runs on this board root (pid %ld, %s)\n", name.c_str(), pid, path.c_str());
        } else {
            printf("Error:  %s already runs on this board root (%s)\n", name.c_str(), path.c_str());
        }
        return -1;
    }
    char buf[32];
    int len = snprintf(buf, sizeof buf, "%ld\n", static_cast<long>(getpid()));
    if (ftruncate(fd, 0) != 0 || pwrite(fd, buf, static_cast<size_t>(len), 0) != len) {
        // The lock holds without the pid; a second instance is still refused.
    }
    // The descriptor stays open, and the lock held, until the process ends.
    return 0;
}
