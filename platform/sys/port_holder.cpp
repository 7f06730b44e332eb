// Who holds a local port: the socket's inode from the kernel's socket tables,
// then the process with a descriptor on that socket. These are the host's
// /proc files, not board paths: they describe this network namespace.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sys/sys.h"

namespace {

constexpr const char* kTcpListen = "0A";

// The inode of a socket bound to port in one table (/proc/net/udp, ...); for
// TCP only a listening one counts. 0 when none.
unsigned long inode_in_table(const char* table, bool tcp, uint16_t port)
{
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retr, uid, timeout;
        unsigned long inode = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode))
            continue;
        const size_t colon = local.rfind(':');
        if (colon == std::string::npos) continue;
        if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port) continue;
        if (tcp && state != kTcpListen) continue;
        if (inode != 0) return inode;
    }
    return 0;
}

// The pid of a process with a descriptor on the socket, 0 when none is seen.
long pid_of_socket(unsigned long inode)
{
    char target[64];
    snprintf(target, sizeof target, "socket:[%lu]", inode);
    DIR* procs = opendir("/proc");
    if (procs == nullptr) return 0;
    long found = 0;
    while (found == 0) {
        const dirent* p = readdir(procs);
        if (p == nullptr) break;
        char* end = nullptr;
        const long pid = std::strtol(p->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        const std::string fdDir = std::string("/proc/") + p->d_name + "/fd";
        DIR* fds = opendir(fdDir.c_str());
        if (fds == nullptr) continue;
        while (const dirent* f = readdir(fds)) {
            char link[64];
            const ssize_t n = readlink((fdDir + "/" + f->d_name).c_str(), link, sizeof link - 1);
            if (n <= 0) continue;
            link[n] = '\0';
            if (std::strcmp(link, target) == 0) {
                found = pid;
                break;
            }
        }
        closedir(fds);
    }
    closedir(procs);
    return found;
}

}  // namespace

std::string port_holder_text(bool tcp, uint16_t port)
{
    const char* const tables[2] = {tcp ? "/proc/net/tcp" : "/proc/net/udp", tcp ? "/proc/net/tcp6" : "/proc/net/udp6"};
    unsigned long inode = 0;
    for (const char* t : tables)
        if (inode == 0) inode = inode_in_table(t, tcp, port);
    const long pid = inode != 0 ? pid_of_socket(inode) : 0;
    if (pid == 0) return std::string();
    std::string name;
    std::ifstream(std::string("/proc/") + std::to_string(pid) + "/comm") >> name;
    if (name.empty()) name = "a program";
    return name + " (pid " + std::to_string(pid) + ")";
}
