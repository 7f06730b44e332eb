// Moves the test process into a network namespace of its own, with its
// loopback up, so that a test may bind fixed ports (and the programs it
// starts inherit the namespace). Root only; call before starting threads.
#pragma once

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// True once the process runs in its own namespace (later calls do nothing).
inline bool enter_own_net_ns()
{
    static const bool entered = [] {
        if (unshare(CLONE_NEWNET) != 0) return false;
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        ifreq ifr;
        std::memset(&ifr, 0, sizeof ifr);
        std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
        bool up = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
        ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
        up = up && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
        close(fd);
        return up;
    }();
    return entered;
}

// enter_own_net_ns with multicast on the loopback: groups of 224.0.0.0/4
// are joined and sent to through lo.
inline bool enter_own_net_ns_with_multicast()
{
    static const bool ready =
        enter_own_net_ns() && system("ip link set lo multicast on && ip route replace 224.0.0.0/4 dev lo") == 0;
    return ready;
}

// True once a socket of this namespace has joined the IPv4 group (dotted
// form) on some interface, as /proc/self/net/igmp lists it.
inline bool multicast_group_joined(const char* group)
{
    in_addr a{};
    if (inet_pton(AF_INET, group, &a) != 1) return false;
    char hex[9];
    snprintf(hex, sizeof hex, "%08X", a.s_addr);
    FILE* f = fopen("/proc/self/net/igmp", "r");
    if (f == nullptr) return false;
    bool found = false;
    char line[256];
    while (!found && fgets(line, sizeof line, f) != nullptr) {
        char first[16];
        found = sscanf(line, " %15s", first) == 1 && strcmp(first, hex) == 0;
    }
    fclose(f);
    return found;
}
