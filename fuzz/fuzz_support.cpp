/*
 * Gives a fuzz target a private place to run: a temporary directory that stands in for the board's
 * file system, files planted in it and, on request, a network namespace. Targets call
 * fuzz_board_root first, so that BOARD_ROOT is set before the file helpers map a path with
 * board_path. Setup that fails aborts the process, while a file that cannot be written is passed
 * over silently.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sys/sys.h"

namespace {

std::string g_root;

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void remove_root()
{
    // FTW_DEPTH visits a directory after its contents, so it is empty when remove reaches it;
    // FTW_PHYS keeps the walk from following links out of the root.
    if (!g_root.empty()) ::nftw(g_root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

const std::string& fuzz_board_root()
{
    if (!g_root.empty()) return g_root;
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
    std::string tmpl = std::string(base) + "/cc-fuzz-XXXXXX";
    char* dir = ::mkdtemp(&tmpl[0]);
    if (dir == nullptr) {
        std::perror("fuzz: mkdtemp");
        std::abort();
    }
    g_root = dir;
    ::setenv("BOARD_ROOT", g_root.c_str(), 1);
    // Registered once, because later calls return early at the top.
    std::atexit(remove_root);
    return g_root;
}

void fuzz_write_file(const std::string& absPath, const uint8_t* data, size_t size)
{
    size_t slash = absPath.rfind('/');
    if (slash != std::string::npos && slash > 0) board_mkdirs(absPath.substr(0, slash));
    int fd = ::open(board_path(absPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // A write may be short, so the loop continues from the first unwritten byte.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) break;
        data += n;
        size -= static_cast<size_t>(n);
    }
    ::close(fd);
}

void fuzz_remove_file(const std::string& absPath)
{
    ::unlink(board_path(absPath).c_str());
}

void fuzz_write_device_id()
{
    static const char kId[] = "2800000001";
    fuzz_write_file("/opt/smp86xx/devid", reinterpret_cast<const uint8_t*>(kId), sizeof kId - 1);
}

void fuzz_own_network(const char* target)
{
    if (unshare(CLONE_NEWNET) != 0) {
        fprintf(stderr, "fuzz_%s: needs its own network namespace (run as root)\n", target);
        abort();
    }
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq r{};
    strcpy(r.ifr_name, "lo");
    if (s < 0 || ioctl(s, SIOCGIFFLAGS, &r) != 0) abort();
    // Adds to the flags just read, so the interface keeps its others.
    r.ifr_flags |= IFF_UP;
    if (ioctl(s, SIOCSIFFLAGS, &r) != 0) abort();
    close(s);
}
