#include "platform/board/sim/sim_uart.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/sys/sys.h"

namespace {

struct Port {
    std::string dev;  // board path
    int master = -1;
    int slave = -1;  // held open: the master never sees a hang-up
    int listen = -1;
    int peer = -1;  // connection of the attached peer
};

// The board's ports and the thread that serves them. Replaced as a whole by
// sim_uart_start; the thread owns the descriptors while it runs.
struct Uarts {
    std::mutex mutex;  // ports' attach state for sim_uart_status, and restarts
    std::vector<Port> ports;
    int wake = -1;  // written to stop the thread
    std::thread thread;
};

Uarts& uarts()
{
    static Uarts* u = new Uarts;  // lives as long as the process
    return *u;
}

void close_fd(int* fd)
{
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

int listen_on(const std::string& path)
{
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return -1;
    memcpy(addr.sun_path, path.c_str(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    unlink(path.c_str());  // a stale socket of an earlier run
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Opens the pair, links the slave at the port's path and opens its socket.
int open_port(Port* p)
{
    p->master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p->master < 0) return -1;
    if (grantpt(p->master) != 0 || unlockpt(p->master) != 0) return -1;
    std::string slave = ptsname(p->master);
    p->slave = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p->slave < 0) return -1;
    std::string link = board_path(p->dev);
    size_t slash = p->dev.rfind('/');
    if (slash != std::string::npos && slash > 0 && board_mkdirs(p->dev.substr(0, slash)) != 0) return -1;
    unlink(link.c_str());
    if (symlink(slave.c_str(), link.c_str()) != 0) return -1;
    if (board_mkdirs("/run/uart") != 0) return -1;
    p->listen = listen_on(sim_uart_socket_path(p->dev));
    return p->listen >= 0 ? 0 : -1;
}

void close_port(Port* p)
{
    close_fd(&p->peer);
    close_fd(&p->listen);
    close_fd(&p->slave);
    close_fd(&p->master);
}

// Hands the master side to a new peer, or tells it the port is taken.
void accept_peer(Uarts& u, Port* p)
{
    int c = accept4(p->listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    if (p->peer >= 0) {
        const char busy[] = "ERR busy\n";
        send(c, busy, sizeof busy - 1, MSG_NOSIGNAL);
        close(c);
        return;
    }
    std::string line = "OK " + p->dev + "\n";
    struct iovec iov = {const_cast<char*>(line.data()), line.size()};
    char ctrl[CMSG_SPACE(sizeof(int))];
    memset(ctrl, 0, sizeof ctrl);
    struct msghdr msg;
    memset(&msg, 0, sizeof msg);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = ctrl;
    msg.msg_controllen = sizeof ctrl;
    struct cmsghdr* cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = SOL_SOCKET;
    cm->cmsg_type = SCM_RIGHTS;
    cm->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(cm), &p->master, sizeof(int));
    if (sendmsg(c, &msg, MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        close(c);
        return;
    }
    std::lock_guard<std::mutex> lock(u.mutex);
    p->peer = c;
}

void serve(Uarts& u)
{
    std::vector<struct pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back({u.wake, POLLIN, 0});
        for (const Port& p : u.ports) {
            fds.push_back({p.listen, POLLIN, 0});
            // Unplugged: what the controller writes is dropped.
            fds.push_back({p.peer >= 0 ? -1 : p.master, POLLIN, 0});
            fds.push_back({p.peer, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents != 0) return;
        for (size_t i = 0; i < u.ports.size(); ++i) {
            Port& p = u.ports[i];
            const struct pollfd* f = &fds[1 + 3 * i];  // listener, master, peer
            char buf[1024];
            if (f[1].revents != 0 && p.peer < 0) {
                ssize_t dropped = read(p.master, buf, sizeof buf);
                (void)dropped;
            }
            if (f[2].revents != 0 && p.peer >= 0) {
                // The peer has nothing to say on the socket: what it sends is
                // dropped, and its end (or an error) gives the port back.
                ssize_t n = recv(p.peer, buf, sizeof buf, MSG_DONTWAIT);
                if (n <= 0) {
                    std::lock_guard<std::mutex> lock(u.mutex);
                    close_fd(&p.peer);
                }
            }
            if (f[0].revents != 0) accept_peer(u, &p);
        }
    }
}

}  // namespace

const std::vector<std::string>& sim_uart_default_ports()
{
    // The panel and projector ports. Further UARTs are added here by name as
    // the program comes to open them; USB adapters come and go, so they are not.
    static const std::vector<std::string> ports = {"/dev/ttyS1", "/dev/ttyS2"};
    return ports;
}

std::string sim_uart_socket_path(const std::string& devAbsPath)
{
    size_t slash = devAbsPath.rfind('/');
    std::string name = slash == std::string::npos ? devAbsPath : devAbsPath.substr(slash + 1);
    return board_path("/run/uart/" + name + ".sock");
}

int sim_uart_start(const std::vector<std::string>& devAbsPaths)
{
    static std::mutex startMutex;
    std::lock_guard<std::mutex> startLock(startMutex);
    Uarts& u = uarts();
    if (u.thread.joinable()) {
        uint64_t one = 1;
        if (write(u.wake, &one, sizeof one) != sizeof one) return -1;
        u.thread.join();
    }
    close_fd(&u.wake);
    {
        std::lock_guard<std::mutex> lock(u.mutex);
        for (Port& p : u.ports) close_port(&p);
        u.ports.clear();
    }
    int ret = 0;
    std::vector<Port> ports;
    for (const std::string& dev : devAbsPaths) {
        Port p;
        p.dev = dev;
        if (open_port(&p) != 0) {
            printf("simboard: cannot make the serial port %s\n", dev.c_str());
            close_port(&p);
            ret = -1;
            continue;
        }
        ports.push_back(p);
    }
    u.wake = eventfd(0, EFD_CLOEXEC);
    if (u.wake < 0) return -1;
    {
        std::lock_guard<std::mutex> lock(u.mutex);
        u.ports = ports;
    }
    u.thread = std::thread(serve, std::ref(u));
    return ret;
}

std::string sim_uart_status()
{
    Uarts& u = uarts();
    std::lock_guard<std::mutex> lock(u.mutex);
    std::string s;
    for (const Port& p : u.ports) {
        if (!s.empty()) s += ' ';
        s += p.dev + (p.peer >= 0 ? " attached" : " free");
    }
    return s;
}
