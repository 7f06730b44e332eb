// Two network namespaces joined by a veth pair, named after this process and
// removed when the object goes: the controller side ("eth0", 10.0.0.5/24,
// default route via 10.0.0.254) and the LAN peer ("eth0", 10.0.0.9/24 with
// 10.0.0.1, 10.0.0.2 (servers) and 10.0.0.20 (PC) besides). Sockets made by
// peer_socket() live in the peer's namespace whatever the thread's is.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Check ok() before using the pair. Entering moves only the calling thread, while home_ is kept
// per object, so entering, leaving and destroying the object belong on the same thread.
class NetPair {
   public:
    static constexpr const char* kPrefix = "cc-lan-";

    NetPair()
    {
        remove_stale();
        // Process 4321 names its first pair cc-lan-4321-0c and cc-lan-4321-0p. The pid must
        // directly follow the prefix, because remove_stale() reads it from there.
        const std::string tag = kPrefix + std::to_string(getpid()) + "-" + std::to_string(serial()++);
        ctl_ = tag + "c";
        peer_ = tag + "p";
        // The chain stops at the first command that fails and leaves ok_ false; the destructor
        // still removes what was made. The order matters: the link needs both namespaces, and the
        // routes need eth0 up, with the controller's address making the gateway reachable.
        ok_ = run("ip netns add " + ctl_) && run("ip netns add " + peer_) &&
              run("ip -n " + ctl_ + " link add eth0 type veth peer name eth0 netns " + peer_) &&
              run("ip -n " + ctl_ + " addr add 10.0.0.5/24 dev eth0") &&
              run("ip -n " + peer_ + " addr add 10.0.0.9/24 dev eth0") &&
              run("ip -n " + peer_ + " addr add 10.0.0.1/24 dev eth0") &&
              run("ip -n " + peer_ + " addr add 10.0.0.2/24 dev eth0") &&
              run("ip -n " + peer_ + " addr add 10.0.0.20/24 dev eth0") && run("ip -n " + ctl_ + " link set lo up") &&
              run("ip -n " + peer_ + " link set lo up") && run("ip -n " + ctl_ + " link set eth0 up") &&
              run("ip -n " + peer_ + " link set eth0 up") &&
              run("ip -n " + ctl_ + " route add default via 10.0.0.254") &&
              run("ip -n " + peer_ + " route add 224.0.0.0/4 dev eth0");
    }
    ~NetPair()
    {
        // Brings the thread home first, so that it does not stay in a namespace being deleted.
        leave();
        run("ip netns del " + ctl_ + " 2>/dev/null");
        run("ip netns del " + peer_ + " 2>/dev/null");
    }
    NetPair(const NetPair&) = delete;
    NetPair& operator=(const NetPair&) = delete;

    bool ok() const { return ok_; }
    const std::string& ctl() const { return ctl_; }
    const std::string& peer() const { return peer_; }

    // Moves the calling thread into the controller's namespace (threads it
    // starts later follow); leave() returns it.
    bool enter_ctl() { return enter(ctl_); }
    bool enter_peer() { return enter(peer_); }
    void leave()
    {
        // Nothing was entered, or leave() has already run, so a repeated call does nothing.
        if (home_ < 0) return;
        setns(home_, CLONE_NEWNET);
        close(home_);
        home_ = -1;
    }

    // A UDP socket of the peer namespace bound to addr:port (addr "" = any),
    // joined to group when given; -1 on failure.
    int peer_socket(const std::string& addr, uint16_t port, const char* group = nullptr)
    {
        // A thread can be in another namespace than the main thread, so the path goes through
        // thread-self, not self.
        const int self = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int ns = open(("/run/netns/" + peer_).c_str(), O_RDONLY | O_CLOEXEC);
        int fd = -1;
        if (self >= 0 && ns >= 0 && setns(ns, CLONE_NEWNET) == 0) {
            // A socket keeps the namespace it was created in, so the thread can go back at once.
            // home_ is not touched, which lets this work both before and after enter_ctl().
            fd = udp_socket(addr, port, group);
            setns(self, CLONE_NEWNET);
        }
        if (self >= 0) close(self);
        if (ns >= 0) close(ns);
        return fd;
    }

    // Creates the socket in whatever namespace the calling thread is in; peer_socket() switches
    // around this call.
    static int udp_socket(const std::string& addr, uint16_t port, const char* group)
    {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        const int on = 1;
        // Must come before bind() to let several sockets share a port, as receivers of one group
        // do.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = addr.empty() ? htonl(INADDR_ANY) : inet_addr(addr.c_str());
        // On Linux a socket bound to a unicast address does not get datagrams sent to a group.
        // With a group, addr therefore only picks the interface for the join below.
        if (group != nullptr) a.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
        if (group != nullptr) {
            ip_mreq m{};
            m.imr_multiaddr.s_addr = inet_addr(group);
            m.imr_interface.s_addr = addr.empty() ? htonl(INADDR_ANY) : inet_addr(addr.c_str());
            setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
        }
        return fd;
    }

    static bool send_to(int fd, const std::string& addr, uint16_t port, const std::vector<uint8_t>& bytes)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = inet_addr(addr.c_str());
        return sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
               static_cast<ssize_t>(bytes.size());
    }

    // One datagram within timeoutMs (empty when none); *from gets the sender.
    static std::vector<uint8_t> recv_from(int fd, int timeoutMs, std::string* from = nullptr)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return {};
        // Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is cut
        // short. A datagram of zero length returns the same empty vector as a timeout.
        std::vector<uint8_t> buf(65536);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ssize_t n = recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&a), &len);
        if (n < 0) return {};
        buf.resize(static_cast<size_t>(n));
        if (from != nullptr) *from = inet_ntoa(a.sin_addr);
        return buf;
    }

   private:
    static bool run(const std::string& cmd) { return system(cmd.c_str()) == 0; }
    static int& serial()
    {
        // Shared by the objects of this process, so that pairs alive at the same time get
        // different names.
        static int n = 0;
        return n;
    }
    bool enter(const std::string& name)
    {
        // Saved on the first entry only: after enter_ctl() and then enter_peer(), leave() still
        // returns to the starting namespace, not to the controller's.
        if (home_ < 0) home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int ns = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (ns < 0) return false;
        const bool done = setns(ns, CLONE_NEWNET) == 0;
        close(ns);
        return done;
    }
    // Namespaces left by runs that died before removing them.
    static void remove_stale()
    {
        FILE* p = popen("ip netns list 2>/dev/null", "r");
        if (p == nullptr) return;
        char line[256];
        std::vector<std::string> stale;
        while (fgets(line, sizeof line, p) != nullptr) {
            std::string name = line;
            // The listing can add an id after the name, as in "name (id: 0)", so the name ends at
            // the first space or line end.
            name = name.substr(0, name.find_first_of(" \n"));
            if (name.rfind(kPrefix, 0) != 0) continue;
            // atoi() stops at the next dash: cc-lan-4321-0c gives 4321.
            const int pid = atoi(name.c_str() + strlen(kPrefix));
            // Signal 0 delivers nothing and only tests whether the process can be signalled.
            // Skipping our own pid keeps other pairs of this process alive.
            if (pid > 0 && pid != getpid() && kill(pid, 0) != 0) stale.push_back(name);
        }
        pclose(p);
        // Deletes only after the listing has been read to its end and closed, so the set does not
        // change while it is being read.
        for (const auto& n : stale) run("ip netns del " + n + " 2>/dev/null");
    }

    std::string ctl_;
    std::string peer_;
    int home_ = -1;
    bool ok_ = false;
};
