// A stand-in for the service's link client in tests: one TCP connection to a
// local-link peer (the stand-in or the real main program), each message
// written as one type-1 frame. Plugs into the control operations through
// controller::SetControlLinkSend.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tests/sim/local_link/local_link_sim.h"

namespace testlink {

inline std::atomic<int>& Fd()
{
    static std::atomic<int> fd{-1};
    return fd;
}

inline std::mutex& WriteMutex()
{
    static std::mutex mu;
    return mu;
}

// Connects to 127.0.0.1:port; false on failure.
inline bool Connect(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return false;
    }
    Fd().store(fd);
    return true;
}

inline void Close()
{
    int fd = Fd().exchange(-1);
    if (fd >= 0) close(fd);
}

// The link's send: "" once the frame is written, else the error text.
inline std::string Send(const std::string& body)
{
    if (body.size() > 32766) return "send json data len long max err";
    std::lock_guard<std::mutex> lock(WriteMutex());
    int fd = Fd().load();
    if (fd < 0) return "the tcp connection is not existed";
    std::vector<uint8_t> bytes = LocalLinkSim::wire(1, body);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return "write data fail on tcp connection";
        done += static_cast<size_t>(n);
    }
    return "";
}

// A link whose every send fails.
inline std::string Refuse(const std::string&)
{
    return "the tcp connection is not existed";
}

}  // namespace testlink
