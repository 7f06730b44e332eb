#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/core/state_internal.h"

namespace
{

bool write_all(int fd, const unsigned char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Bytes of the existing file past len (empty when it is not longer).
std::vector<unsigned char> read_tail(const std::string& path, size_t len)
{
    std::vector<unsigned char> tail;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return tail;
    if (lseek(fd, static_cast<off_t>(len), SEEK_SET) == static_cast<off_t>(len)) {
        unsigned char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof(buf))) > 0) tail.insert(tail.end(), buf, buf + n);
    }
    close(fd);
    return tail;
}

}  // namespace

int state_write_file_atomic(const std::string& fullPath, const void* data, size_t len, bool keepTail, mode_t mode)
{
    struct stat st;
    if (stat(fullPath.c_str(), &st) == 0) mode = st.st_mode & 07777;
    std::vector<unsigned char> tail;
    if (keepTail) tail = read_tail(fullPath, len);

    std::string tmpl = fullPath + ".tmpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    bool ok = fchmod(fd, mode) == 0;
    ok = ok && write_all(fd, static_cast<const unsigned char*>(data), len);
    ok = ok && write_all(fd, tail.data(), tail.size());
    ok = ok && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok && rename(name.data(), fullPath.c_str()) == 0) return 0;
    unlink(name.data());
    return -1;
}
