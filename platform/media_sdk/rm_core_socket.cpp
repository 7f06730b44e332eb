// RMcore datagram sockets with multicast membership.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/media_sdk/rm_core.h"
#include "platform/media_sdk/sdk_internal.h"

// Opens, configures and reads IPv4 UDP sockets, using the plain file descriptor as the handle. A
// socket is opened and bound first, may then join groups or get a larger receive buffer, and is
// polled before a receive that would otherwise block. The caller owns the descriptor until
// RMSocketClose.
RMsocket RMSocketOpenDgram(RMuint32 localAddr, RMuint16 port)
{
    if (sdk::fault("RMSocketOpenDgram") != RM_OK) return RM_INVALID_SOCKET;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return RM_INVALID_SOCKET;
    int on = 1;
    // Has to come before bind, which is where address reuse is decided.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = localAddr;
    addr.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return RM_INVALID_SOCKET;
    }
    return fd;
}

RMstatus RMSocketJoinMulticastSession(RMsocket socket, const char* group, RMuint32 interfaceAddr)
{
    if (socket < 0 || group == nullptr) return RM_FATALINVALIDPOINTER;
    struct ip_mreq mreq = {};
    if (inet_pton(AF_INET, group, &mreq.imr_multiaddr) != 1) return RM_INVALID_PARAMETER;
    mreq.imr_interface.s_addr = interfaceAddr;
    return setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) == 0 ? RM_OK : RM_ERROR;
}

RMbool RMSocketSelect(RMsocket socket, RMuint32 timeoutMs)
{
    if (socket < 0) return 0;
    struct pollfd p = {socket, POLLIN, 0};
    // poll takes a signed int and waits forever on a negative one, so 0xffffffff must be capped
    // and not cast.
    int timeout = timeoutMs > 0x7fffffffu ? 0x7fffffff : static_cast<int>(timeoutMs);
    return poll(&p, 1, timeout) == 1 && (p.revents & POLLIN) != 0 ? 1 : 0;
}

RMint32 RMSocketRecv(RMsocket socket, RMuint8* pBuffer, RMuint32 size)
{
    if (socket < 0 || pBuffer == nullptr) return -1;
    // A datagram longer than size is cut and its rest lost. A result of 0 is an empty datagram,
    // not an end of stream.
    ssize_t n = recv(socket, pBuffer, size, 0);
    return n < 0 ? -1 : static_cast<RMint32>(n);
}

RMint32 RMSocketSetReceiveBuffer(RMsocket socket, RMuint32 bytes)
{
    if (socket < 0) return -1;
    int size = bytes > 0x7fffffffu ? 0x7fffffff : static_cast<int>(bytes);
    // The forced option may exceed the system limit but needs privilege; when it is refused, the
    // ordinary one is tried.
    if (setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0 &&
        setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
        return -1;
    }
    int held = 0;
    socklen_t length = sizeof held;
    if (getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &held, &length) != 0) return -1;
    // Linux doubles the requested size and reports the doubled value: a granted 100000 reads back
    // as 200000 and returns 100000.
    return held / 2;
}

RMstatus RMSocketClose(RMsocket socket)
{
    if (socket < 0) return RM_FATALINVALIDPOINTER;
    return close(socket) == 0 ? RM_OK : RM_ERROR;
}
