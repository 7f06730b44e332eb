// The simulated board's control socket: a Unix stream socket served by a
// detached thread (it never keeps the process from ending); each client gets
// its own thread and one reply line per command line.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/board/sim/sim_board.h"

namespace {

std::mutex g_mutex;
int g_nextFd = -1;   // a new listener waiting to be taken over
std::string g_path;  // path of the newest listener
bool g_started = false;
int g_wakeFd = -1;  // tells the listening thread that a new listener waits

void serve_client(int fd)
{
    std::string pending;
    char buf[512];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string reply = sim_command(line) + "\n";
            if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) {
                close(fd);
                return;
            }
        }
        if (pending.size() > 4096) break;  // no line that long
    }
    close(fd);
}

// Sleeps until a client connects or a new listener replaces the current one.
void listen_loop(int wakeFd)
{
    int fd = -1;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (g_nextFd >= 0) {
                if (fd >= 0) close(fd);
                fd = g_nextFd;
                g_nextFd = -1;
            }
        }
        // A negative descriptor is left out of the poll.
        struct pollfd p[2] = {{wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
        if (poll(p, 2, -1) <= 0) continue;
        if (p[0].revents & POLLIN) {
            uint64_t n = 0;
            if (read(wakeFd, &n, sizeof n) < 0) n = 0;
        }
        if (!(p[1].revents & POLLIN)) continue;
        int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::thread(serve_client, client).detach();
    }
}

}  // namespace

int sim_socket_start(const std::string& path)
{
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return -1;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (path == g_path && access(path.c_str(), F_OK) == 0) return 0;
    memcpy(addr.sun_path, path.c_str(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    unlink(path.c_str());  // a stale socket of an earlier run
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    if (g_nextFd >= 0) close(g_nextFd);
    g_nextFd = fd;
    g_path = path;
    if (!g_started) {
        g_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (g_wakeFd < 0) return -1;
        g_started = true;
        std::thread(listen_loop, g_wakeFd).detach();
    } else {
        // Only a full counter fails, and then the thread is awake already.
        const uint64_t one = 1;
        const ssize_t w = write(g_wakeFd, &one, sizeof one);
        (void)w;
    }
    return 0;
}
