// Plain and multicast UDP sockets, the interface's address and the default
// gateway (rtnetlink route dump).
#include "app/cnt_ctrl_app/lan/lan_socket.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "app/cnt_ctrl_app/store/mac_reader.h"
#include "lib/sys_services/repeat_limit.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// Joining a group fails every second where the host has no multicast route:
// the line once, then once a minute with the repeats, per port.
void print_join_error(uint16_t port, int fd, int rc)
{
    // Shared by all callers, hence the lock around the map lookup, which inserts a new limit for a
    // port seen for the first time.
    static std::mutex mutex;
    static std::map<uint16_t, RepeatLimit> limits;
    RepeatLimit* limit;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // std::map never moves its elements when others are inserted, so this pointer stays good
        // after the lock is released.
        limit = &limits[port];
    }
    unsigned skipped = 0;
    if (!limit->Due(RepeatLimit::Clock::now(), &skipped)) return;
    if (skipped == 0) {
        PrintErrorLine("setsockopt: %d  %d\n", fd, rc);
    } else {
        PrintErrorLine("setsockopt: %d  %d (%u repeats in the last minute)\n", fd, rc, skipped);
    }
}

// Binds fd to addrHost:port (host order); closes fd and returns -1 on failure
// (errno kept).
int bind_or_close(int fd, uint32_t addrHost, uint16_t port, const char* bindErr)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(addrHost);
    addr.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Printing and closing may both change errno, and CreateFixedUdpSockOn decides by it
        // whether the port was taken.
        const int err = errno;
        // A null bindErr keeps the failure silent and leaves the report to the caller.
        if (bindErr != nullptr) PrintErrorLine("%s\n", bindErr);
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Sets SO_REUSEADDR (sockets sharing a multicast port) and binds.
int reuse_and_bind(int fd, uint32_t addrHost, uint16_t port, const char* bindErr)
{
    const int on = 1;
    // The option must be set before the bind; set later it would not let a second socket onto the
    // port.
    const int rc = setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (rc != 0) {
        PrintErrorLine("setsockopt: %d  %d\n", fd, rc);
        close(fd);
        return -1;
    }
    return bind_or_close(fd, addrHost, port, bindErr);
}

}  // namespace

int CreateUdpSockOn(uint32_t addrHost, uint16_t port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd <= 0) {
        // Descriptor 0 is treated as a failure too, and is given back before returning.
        if (fd == 0) close(fd);
        return -1;
    }
    // No address reuse: a unicast port is this program's alone.
    return bind_or_close(fd, addrHost, port, nullptr);
}

int CreateFixedUdpSockOn(uint32_t addrHost, uint16_t port)
{
    const int fd = CreateUdpSockOn(addrHost, port);
    // errno is still the one from bind here, because bind_or_close restores it. Every other
    // failure goes back to the caller as -1.
    if (fd < 0 && errno == EADDRINUSE) {
        // The question mark is what gets printed if the address cannot be turned into text.
        char text[INET_ADDRSTRLEN] = "?";
        const in_addr a{htonl(addrHost)};
        inet_ntop(AF_INET, &a, text, sizeof text);
        ExitFixedPortTaken(false, text, port);
    }
    return fd;
}

int CreateUdpSock(uint16_t port)
{
    return CreateUdpSockOn(INADDR_ANY, port);
}

// Creates the socket, joins the group, binds with address reuse and sets the receive time-out, in
// that order. Any step that fails leaves no open descriptor behind.
int CreateMulticastSock(uint32_t mcastip, uint16_t port, uint32_t timeout)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        PrintErrorLine("socket creating err in udptalk\n");
        return -1;
    }
    // Promiscuous mode changes the host's interface: a system action, taken
    // once (the flag stays set).
    static std::atomic<bool> promisc{false};
    // exchange returns the old value, so of several tasks arriving together just one sees false
    // and runs the action. It comes before the join, so it is not repeated when a failed join is
    // tried again.
    if (!promisc.exchange(true)) sys_action({"promisc", GetDevNetIfName(), "on"});
    ip_mreq mreq{};
    mreq.imr_multiaddr.s_addr = htonl(mcastip);
    // No interface is named, so the kernel picks one by its routes; this is why the join depends
    // on a multicast route.
    mreq.imr_interface.s_addr = htonl(INADDR_ANY);
    int rc = setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq);
    if (rc != 0) {
        print_join_error(port, fd, rc);
        close(fd);
        return -1;
    }
    // reuse_and_bind has already closed fd when it fails; closing it here again could hit a
    // descriptor another thread has just opened.
    if (reuse_and_bind(fd, INADDR_ANY, port, "Bind error") < 0) return -1;
    if (timeout != 0) {
        timeval tv{};
        // Splits microseconds into whole seconds and the rest: 1500000 becomes 1 s and 500000 us.
        tv.tv_sec = timeout / 1000000;
        tv.tv_usec = timeout % 1000000;
        if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
            PrintErrorLine("set timeout error\n");
            close(fd);
            return -1;
        }
    }
    return fd;
}

void DestoryMulticastSock(int sockfd, uint32_t mcastip)
{
    // Lets a caller pass on the -1 of a failed CreateMulticastSock.
    if (sockfd < 0) return;
    ip_mreq mreq{};
    mreq.imr_multiaddr.s_addr = htonl(mcastip);
    mreq.imr_interface.s_addr = htonl(INADDR_ANY);
    // The group and interface must match those of the join. The result is not needed, since
    // closing the socket ends the membership as well.
    setsockopt(sockfd, IPPROTO_IP, IP_DROP_MEMBERSHIP, &mreq, sizeof mreq);
    close(sockfd);
}

// Asks the kernel for address and mask through a throwaway socket. The address is stored before
// the mask is requested, so after -1 *local_ip may already have changed while *local_mask has not.
int get_host_info(uint32_t* local_ip, uint32_t* local_mask)
{
    if (local_ip == nullptr || local_mask == nullptr) return -1;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    ifreq ifr{};
    const std::string name = GetDevNetIfName();
    // ifr is zeroed and one byte is held back, so the name stays terminated even when it is cut.
    strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (ioctl(fd, SIOCGIFADDR, &ifr) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in sin{};
    // ifr_addr and ifr_netmask share the same storage in ifreq; the address has to be taken out
    // before the next ioctl overwrites it. The interface name is kept and serves both calls.
    memcpy(&sin, &ifr.ifr_addr, sizeof sin);
    *local_ip = ntohl(sin.sin_addr.s_addr);
    if (ioctl(fd, SIOCGIFNETMASK, &ifr) != 0) {
        printf("[-] ioctl: %s\n", strerror(errno));
        close(fd);
        return -1;
    }
    memcpy(&sin, &ifr.ifr_netmask, sizeof sin);
    *local_mask = ntohl(sin.sin_addr.s_addr);
    close(fd);
    return 0;
}

namespace {

// The default route's gateway in one route message, when it has one.
bool route_default_gateway(const nlmsghdr* nh, uint32_t* gw)
{
    // The fixed route header must be complete before any of its fields is read.
    if (nh->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return false;
    const rtmsg* rt = static_cast<const rtmsg*>(NLMSG_DATA(nh));
    if (rt->rtm_family != AF_INET || rt->rtm_table != RT_TABLE_MAIN) return false;
    uint32_t dst = 0;
    uint32_t gateway = 0;
    bool haveGw = false;
    int len = static_cast<int>(RTM_PAYLOAD(nh));
    for (const rtattr* a = RTM_RTA(rt); RTA_OK(a, len); a = RTA_NEXT(a, len)) {
        // Both attributes of interest are IPv4 addresses; skipping shorter ones keeps the 4-byte
        // copies inside the attribute.
        if (RTA_PAYLOAD(a) < 4) continue;
        if (a->rta_type == RTA_DST) memcpy(&dst, RTA_DATA(a), 4);
        if (a->rta_type == RTA_GATEWAY) {
            memcpy(&gateway, RTA_DATA(a), 4);
            haveGw = true;
        }
    }
    if (dst != 0 || rt->rtm_dst_len != 0 || !haveGw) return false;
    *gw = ntohl(gateway);
    return true;
}

// NLMSG_OK without its comparison of the unsigned length with an int.
bool nlmsg_fits(const nlmsghdr* nh, int left)
{
    // The header must fit before nlmsg_len is read, and the stated length must cover at least that
    // header and at most the bytes left. The order of the tests matters.
    return left >= static_cast<int>(sizeof(nlmsghdr)) && nh->nlmsg_len >= sizeof(nlmsghdr) &&
           nh->nlmsg_len <= static_cast<uint32_t>(left);
}

}  // namespace

// Requests a dump of the IPv4 routes and walks the reply, which may span several datagrams, until
// its end marker. *gateway is written only on success.
int get_gateway(uint32_t* gateway)
{
    if (gateway == nullptr) return -1;
    int fd = socket(PF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        printf("Socket Creation: %s\n", strerror(errno));
        return -1;
    }
    struct {
        nlmsghdr nh;
        rtmsg rt;
    } req{};
    req.nh.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    req.nh.nlmsg_type = RTM_GETROUTE;
    // The dump flag asks for the whole list rather than the route to one address.
    req.nh.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    req.nh.nlmsg_seq = 0;
    req.nh.nlmsg_pid = static_cast<uint32_t>(getpid());
    req.rt.rtm_family = AF_INET;
    // The socket is not connected; a netlink message without a destination goes to the kernel.
    if (send(fd, &req, req.nh.nlmsg_len, 0) < 0) {
        PrintErrorLine("Write To Socket Failed...\n");
        close(fd);
        return -1;
    }
    uint32_t result = 0;
    // The buffer is read through nlmsghdr pointers and needs their alignment.
    alignas(nlmsghdr) char buf[8192];
    bool done = false;
    while (!done) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0) {
            printf("SOCK READ: %s\n", strerror(errno));
            PrintErrorLine("Read From Socket Failed...\n");
            close(fd);
            return -1;
        }
        int left = static_cast<int>(n);
        // NLMSG_NEXT also takes the message's aligned length off left, so left is always what
        // remains from nh onwards.
        for (const nlmsghdr* nh = reinterpret_cast<const nlmsghdr*>(buf); !done; nh = NLMSG_NEXT(nh, left)) {
            if (!nlmsg_fits(nh, left) || nh->nlmsg_type == NLMSG_ERROR) {
                // Nothing left is the normal end of one datagram, and the outer loop receives the
                // next. Any other misfit, or an error message, ends the query.
                if (left == 0) break;
                printf("Error in recieved packet\n");
                PrintErrorLine("Read From Socket Failed...\n");
                close(fd);
                return -1;
            }
            if (nh->nlmsg_type == NLMSG_DONE) {
                done = true;
                break;
            }
            uint32_t gw = 0;
            // With several default routes the last one in the dump stays; metrics are not
            // compared.
            if (nh->nlmsg_type == RTM_NEWROUTE && route_default_gateway(nh, &gw)) result = gw;
            // A message without the multi-part flag is the complete answer. No end marker follows
            // it, and another recv would block.
            if ((nh->nlmsg_flags & NLM_F_MULTI) == 0) done = true;
        }
    }
    close(fd);
    *gateway = result;
    return 0;
}

int LanWaitReadable(int sock, int timeoutMs)
{
    pollfd p{};
    p.fd = sock;
    p.events = POLLIN;
    int rc = poll(&p, 1, timeoutMs);
    // An interrupted wait counts as a time-out, so callers simply go round their loop again.
    if (rc < 0) return errno == EINTR ? 0 : -1;
    // poll also returns a positive count for an error on the socket, so 1 does not promise data;
    // the receive that follows must handle failure.
    return rc > 0 ? 1 : 0;
}
