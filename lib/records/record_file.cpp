#include "lib/records/record_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sys/sys.h"

namespace {

std::atomic<uint64_t> g_writeCount{0};

bool write_all(int fd, const void* buf, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Appends the bytes of the old file from offset on; false on a read error.
bool copy_tail(int dst, const std::string& oldPath, size_t offset)
{
    int src = ::open(oldPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (src < 0) return errno == ENOENT;
    bool ok = ::lseek(src, static_cast<off_t>(offset), SEEK_SET) >= 0;
    char chunk[4096];
    while (ok) {
        ssize_t n = ::read(src, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = write_all(dst, chunk, static_cast<size_t>(n));
    }
    ::close(src);
    return ok;
}

std::string parent_of(const std::string& abs)
{
    size_t slash = abs.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : abs.substr(0, slash);
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes full.tmp.XXXXXX and locks it (flock) until it is renamed: the
// start-up clean-up of another process removes only unlocked ones. One taken
// by the clean-up between mkstemp and the lock is no longer under its name:
// another one is made. The descriptor, or -1.
int locked_temp(const std::string& full, std::vector<char>* name)
{
    for (int tries = 0; tries < 10; ++tries) {
        const std::string tmpl = full + ".tmp.XXXXXX";
        name->assign(tmpl.begin(), tmpl.end());
        name->push_back('\0');
        int fd = ::mkstemp(name->data());
        if (fd < 0) return -1;
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        struct stat mine;
        struct stat named;
        if (rc != 0) {
            ::unlink(name->data());
            ::close(fd);
            return -1;
        }
        if (::fstat(fd, &mine) == 0 && ::lstat(name->data(), &named) == 0 && same_file(mine, named)) return fd;
        ::close(fd);
    }
    return -1;
}

int write_via_temp(const char* absPath, const void* buf, size_t size, mode_t mode, bool keepTail)
{
    if (absPath == nullptr || (buf == nullptr && size > 0)) return -1;
    const std::string abs(absPath);
    board_mkdirs(parent_of(abs));
    std::string full = board_path(abs);
    // A link is written through, as an in-place write would be.
    struct stat st;
    if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(full.c_str(), nullptr);
        if (real != nullptr) {
            full = real;
            ::free(real);
        }
    }
    // An existing file keeps its mode, narrowed to the one asked for.
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode &= (st.st_mode & 07777);
    const std::string dirFull = parent_of(full);
    std::vector<char> name;
    int fd = locked_temp(full, &name);
    if (fd < 0) return -1;
    bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, buf, size);
    if (ok && keepTail) ok = copy_tail(fd, full, size);
    if (ok) ok = ::fsync(fd) == 0;
    // Renamed while still locked.
    if (ok) ok = ::rename(name.data(), full.c_str()) == 0;
    if (!ok) ::unlink(name.data());
    ::close(fd);
    if (!ok) return -1;
    int dfd = ::open(dirFull.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    g_writeCount.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

}  // namespace

long record_file_read(const char* absPath, void* buf, size_t size, size_t offset)
{
    if (absPath == nullptr) return RECORD_FILE_NO_OPEN;
    int fd = ::open(board_path(absPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? RECORD_FILE_MISSING : RECORD_FILE_NO_OPEN;
    size_t got = 0;
    uint8_t* p = static_cast<uint8_t*>(buf);
    while (got < size) {
        ssize_t n = ::pread(fd, p + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return static_cast<long>(got);
}

long record_file_size(const char* absPath)
{
    struct stat st;
    if (absPath == nullptr || ::stat(board_path(absPath).c_str(), &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

int record_file_write(const char* absPath, const void* buf, size_t size, mode_t mode)
{
    return write_via_temp(absPath, buf, size, mode, true);
}

int record_file_replace(const char* absPath, const void* buf, size_t size, mode_t mode)
{
    return write_via_temp(absPath, buf, size, mode, false);
}

uint64_t record_file_write_count()
{
    return g_writeCount.load(std::memory_order_relaxed);
}

uint32_t record_byte_sum(const void* buf, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum += p[i];
    return sum;
}
