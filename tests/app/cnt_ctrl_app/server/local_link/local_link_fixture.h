// A manager queue that collects what the local link posts, and a client of
// the local server on an ephemeral loopback port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/cnt_ctrl_app/server/local_server.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/frame_codec/frame_codec.h"
#include "platform/vos/vos.h"
#include "tests/support/temp_board_root.h"

using Bytes = std::vector<uint8_t>;

// Supplies both ends of the local link for tests. LocalServerRunner serves a loopback port on its
// own thread, LinkClient connects to it, and ManagerQueue collects what the served frames post.
// Outgoing JSON passes through json_raw, which adds type and length, then wire, which adds
// delimiters and escapes; posted messages come back as PostedMsg values that gtest can compare and
// print. The manager queue id and the served client's socket are process-wide, so tests share
// them.
struct PostedMsg {
    uint16_t src;
    uint16_t type;
    Bytes data;
    bool operator==(const PostedMsg& o) const { return src == o.src && type == o.type && data == o.data; }
};

inline std::ostream& operator<<(std::ostream& os, const PostedMsg& m)
{
    os << "{src " << m.src << ", type " << m.type << ", data";
    // Without the cast a uint8_t would be printed as a character instead of a number.
    for (uint8_t b : m.data) os << ' ' << static_cast<int>(b);
    return os << '}';
}

// The wire form of a raw frame.
inline Bytes wire(const Bytes& raw)
{
    Bytes out(FrameEncodedMax(static_cast<uint32_t>(raw.size())));
    out.resize(static_cast<size_t>(
        FrameEncode(raw.data(), static_cast<uint32_t>(raw.size()), out.data(), static_cast<uint32_t>(out.size()))));
    return out;
}

// The raw frame of a JSON text (type 1).
inline Bytes json_raw(const std::string& text)
{
    Bytes raw = {0x00, 0x01, static_cast<uint8_t>(text.size() >> 8), static_cast<uint8_t>(text.size())};
    raw.insert(raw.end(), text.begin(), text.end());
    return raw;
}

// Between the 0x7E delimiters stand type 2 and length 0, two bytes each with the high byte first.
inline const Bytes kKeepAlive = {0x7E, 0x00, 0x02, 0x00, 0x00, 0x7E};

class ManagerQueue {
   public:
    ManagerQueue()
    {
        VosInit();
        // The queue is created once per process; later instances find the id set and reuse it.
        if (CntrCtrlQid.load() == VOS_INVALID_QID) {
            tVosQid qid = VOS_INVALID_QID;
            VosNewQueue(64, 0, &qid);
            CntrCtrlQid = qid;
        }
        // Removes messages an earlier test left in the shared queue.
        drain(0);
    }
    // Messages posted until the queue stays empty for waitMs.
    std::vector<PostedMsg> drain(uint32_t waitMs = 200)
    {
        std::vector<PostedMsg> out;
        void* p = nullptr;
        // With waitMs 0 this only polls. Otherwise the wait starts anew after each message, so a
        // drain lasts at least waitMs and longer while messages keep coming.
        while (VosRxQueue(CntrCtrlQid.load(), waitMs == 0 ? VOS_RX_NO_WAIT : 0, waitMs, &p) == eOD_RET_SUCCESS) {
            tSvcMsg* m = static_cast<tSvcMsg*>(p);
            // The data is copied out because the message is freed on the next line.
            out.push_back({m->msgSrc, m->msgType, Bytes(m->data, m->data + m->length)});
            FreeSvcMsg(m);
        }
        return out;
    }
};

// Runs the local server's accept-and-serve loop on a thread.
class LocalServerRunner {
   public:
    LocalServerRunner()
    {
        // Port 0 lets the system choose a free port; getsockname then reads back which one it was.
        sock_ = LocalServerListen(0);
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, since the thread uses sock_ at once.
        thread_ = std::thread([this] {
            while (!stop_) LocalServerServeOne(sock_);
        });
    }
    ~LocalServerRunner()
    {
        // Must come before the shutdowns, or the loop could wake up, still see false and go back
        // to waiting, and join would hang.
        stop_ = true;
        // Ends the client being served, then the accept waiting for the next.
        const int c = LocalServerClientSock();
        if (c >= 0) shutdown(c, SHUT_RDWR);
        shutdown(sock_, SHUT_RDWR);
        thread_.join();
        // Closed only after the join, so the thread never works on a descriptor number that has
        // been given to something else.
        close(sock_);
    }
    uint16_t port() const { return port_; }

   private:
    int sock_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class LinkClient {
   public:
    explicit LinkClient(uint16_t port, int rcvBuf = 0)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // A small receive buffer has to be set before connect to limit the TCP window from the
        // start.
        if (rcvBuf > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvBuf, sizeof rcvBuf);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    }
    ~LinkClient() { close(); }
    void close()
    {
        if (fd_ >= 0) ::close(fd_);
        // Makes a second close, such as the destructor's after an explicit one, do nothing.
        fd_ = -1;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into a failed assertion instead of a
    // SIGPIPE that would end the test process.
    void write(const Bytes& b) { ASSERT_EQ(::send(fd_, b.data(), b.size(), MSG_NOSIGNAL), (ssize_t)b.size()); }
    // Bytes received until n arrived or nothing came for waitMs.
    Bytes read(size_t n, int waitMs = 1000)
    {
        Bytes out;
        uint8_t buf[4096];
        // n is when to stop, not a limit: one recv may bring more, and the surplus is returned so
        // that callers comparing exact bytes notice it.
        while (out.size() < n) {
            pollfd pfd{fd_, POLLIN, 0};
            if (poll(&pfd, 1, waitMs) <= 0) break;
            const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            if (r <= 0) break;
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }
    int fd() const { return fd_; }

   private:
    int fd_ = -1;
};

// Waits up to waitMs for pred to hold.
template <typename P>
bool eventually(P pred, int waitMs = 2000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // pred is tried before the clock is read, so a condition that already holds succeeds without
    // sleeping.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
