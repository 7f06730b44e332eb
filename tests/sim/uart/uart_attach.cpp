/*
 * Connects to a port's Unix socket and receives a terminal descriptor passed over it by the board.
 * An attachment holds two descriptors: the connection, which board_gone() watches, and the master
 * side used for the data. take_master() gives away only the second, so the connection stays up
 * until detach().
 */
#include "tests/sim/uart/uart_attach.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int UartAttachment::attach(const std::string& socketPath, std::string* why)
{
    detach();
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // A path that fills sun_path is refused too, which leaves room for the closing zero.
    if (socketPath.size() >= sizeof addr.sun_path) {
        if (why) *why = "socket path too long";
        return -1;
    }
    memcpy(addr.sun_path, socketPath.c_str(), socketPath.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        // The text is built before close(), which could change errno.
        if (why) *why = std::string("no board at ") + socketPath + ": " + strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    // One reply line, with the master side as an attached descriptor.
    char line[128] = {0};
    // One byte is held back so that line stays zero-terminated for strncmp().
    struct iovec iov = {line, sizeof line - 1};
    char ctrl[CMSG_SPACE(sizeof(int))];
    struct msghdr msg;
    memset(&msg, 0, sizeof msg);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = ctrl;
    msg.msg_controllen = sizeof ctrl;
    ssize_t n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
    int got = -1;
    for (struct cmsghdr* cm = CMSG_FIRSTHDR(&msg); cm != nullptr; cm = CMSG_NXTHDR(&msg, cm)) {
        if (cm->cmsg_level == SOL_SOCKET && cm->cmsg_type == SCM_RIGHTS) memcpy(&got, CMSG_DATA(cm), sizeof got);
    }
    if (n <= 0 || strncmp(line, "OK ", 3) != 0 || got < 0) {
        // A descriptor that arrived with a refusal already belongs to this process and would leak
        // if not closed.
        if (got >= 0) close(got);
        close(fd);
        std::string reply(line, n > 0 ? static_cast<size_t>(n) : 0);
        while (!reply.empty() && reply.back() == '\n') reply.pop_back();
        if (why) *why = reply.empty() ? "the board closed the link" : reply;
        return -2;
    }
    conn_ = fd;
    master_ = got;
    return 0;
}

bool UartAttachment::board_gone() const
{
    if (conn_ < 0) return true;
    struct pollfd p = {conn_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    // Peeking leaves pending bytes in place; a result of 0 means that the other end has closed.
    return recv(conn_, &c, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
}

void UartAttachment::detach()
{
    if (master_ >= 0) close(master_);
    if (conn_ >= 0) close(conn_);
    master_ = -1;
    conn_ = -1;
}

int UartAttachment::take_master()
{
    int fd = master_;
    master_ = -1;
    return fd;
}

std::string uart_socket_path(const std::string& root, const std::string& devAbsPath)
{
    size_t slash = devAbsPath.rfind('/');
    std::string name = slash == std::string::npos ? devAbsPath : devAbsPath.substr(slash + 1);
    return root + "/run/uart/" + name + ".sock";
}
