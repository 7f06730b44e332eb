// A fixed port already held, as by a second room's controller in the same
// network namespace (which binds with address reuse, as this program once
// did): the opener of each fixed port ends the process with status 1 and a
// line naming the port and the holder; a free port opens.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "app/cnt_ctrl_app/lan/lan_socket.h"
#include "app/cnt_ctrl_app/lan/settings_rx.h"
#include "app/cnt_ctrl_app/server/local_server.h"

namespace {

// A socket with SO_REUSEADDR on addr and a port the kernel picks (listening
// when TCP); the port in *port.
int holder_socket(int type, uint32_t addr, uint16_t* port)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(addr);
    socklen_t len = sizeof a;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || (type == SOCK_STREAM && listen(fd, 1) != 0))
        return -1;
    *port = ntohs(a.sin_port);
    return fd;
}

std::string my_name()
{
    std::string comm;
    std::ifstream("/proc/self/comm") >> comm;
    return comm;
}

struct Case {
    const char* what;
    int type;
    uint32_t holderAddr;
    const char* line;  // before the port number
    std::function<int(uint16_t)> open;
};

}  // namespace

TEST(FixedPortsDeathTest, AHeldPortEndsTheProgramNamingPortAndHolder)
{
    const Case cases[] = {
        {"LAN commands on any address", SOCK_DGRAM, INADDR_ANY,
         "UDP port 0.0.0.0:", [](uint16_t p) { return CreateFixedUdpSockOn(INADDR_ANY, p); }},
        {"settings on loopback, held on any address", SOCK_DGRAM, INADDR_ANY,
         "UDP port 127.0.0.1:", [](uint16_t p) { return CreateCgiUdpSock(p); }},
        {"settings on loopback, held on loopback", SOCK_DGRAM, INADDR_LOOPBACK,
         "UDP port 127.0.0.1:", [](uint16_t p) { return CreateCgiUdpSock(p); }},
        {"local server", SOCK_STREAM, INADDR_LOOPBACK,
         "TCP port 127.0.0.1:", [](uint16_t p) { return LocalServerListen(p); }},
    };
    for (const Case& c : cases) {
        uint16_t port = 0;
        const int held = holder_socket(c.type, c.holderAddr, &port);
        ASSERT_GE(held, 0) << c.what;
        // The line goes to standard output; the death test reads standard error.
        const std::string line = std::string("Error:  ") + c.line + std::to_string(port) + " is taken by " + my_name() +
                                 " \\(pid [0-9]+\\); one room per network namespace";
        EXPECT_EXIT(
            {
                dup2(2, 1);
                c.open(port);
            },
            ::testing::ExitedWithCode(1), line)
            << c.what;
        close(held);
        // Once free, the port opens.
        const int fd = c.open(port);
        EXPECT_GE(fd, 0) << c.what;
        if (fd >= 0) close(fd);
    }
}
