// The stand-in main program: snapshot on connect, keep-alive and GetStatus
// answers, recording, silence and closing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sim/local_link/local_link_sim.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Uses EXPECT_EQ because the ASSERT macros need a function that returns void. The descriptor is
// returned even when connecting failed, and the caller closes it.
int dial(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    return fd;
}

// Bytes until n arrived, the peer closed (*closed) or nothing came for waitMs.
Bytes read_bytes(int fd, size_t n, int waitMs = 1000, bool* closed = nullptr)
{
    Bytes out;
    uint8_t buf[4096];
    while (out.size() < n) {
        pollfd pfd{fd, POLLIN, 0};
        // The wait starts anew after each piece of data, so waitMs limits the silence and not the
        // total time.
        if (poll(&pfd, 1, waitMs) <= 0) break;
        const ssize_t r = recv(fd, buf, sizeof buf, 0);
        if (r <= 0) {
            if (closed) *closed = true;
            break;
        }
        // Keeps everything recv() gave, so the result can be longer than n.
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

void put(int fd, const Bytes& b)
{
    ASSERT_EQ(send(fd, b.data(), b.size(), MSG_NOSIGNAL), static_cast<ssize_t>(b.size()));
}

// Flag, type 2, length 0, flag: a frame without a body.
const Bytes kKeepAlive = {0x7E, 0x00, 0x02, 0x00, 0x00, 0x7E};

TEST(LocalLinkSim, ReplaysTheSnapshotAndAnswersKeepAliveAndGetStatus)
{
    // Port 0 avoids a clash with another process that uses a fixed port.
    LocalLinkSim sim(0);
    ASSERT_TRUE(sim.ok());
    const std::string src = getenv("CC_SOURCE_DIR") ? getenv("CC_SOURCE_DIR") : ".";
    ASSERT_TRUE(sim.load_snapshot(src + "/tests/sim/local_link/snapshot.jsonl"));
    std::ifstream in(src + "/tests/sim/local_link/snapshot.jsonl");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 8u);

    // The expected stream is the wire forms of the lines, back to back in file order.
    Bytes snapshot;
    for (const std::string& l : lines) {
        const Bytes w = LocalLinkSim::wire(1, l);
        snapshot.insert(snapshot.end(), w.begin(), w.end());
    }
    const int fd = dial(sim.port());
    EXPECT_EQ(read_bytes(fd, snapshot.size()), snapshot);

    put(fd, kKeepAlive);
    EXPECT_EQ(read_bytes(fd, 6), kKeepAlive);
    // GetStatus is answered with the snapshot's full state report.
    put(fd, LocalLinkSim::wire(1, R"({"primative":"GetStatus"})"));
    // Asking for far more than can come makes the read last until 300 ms of silence, so a second
    // answer would show up too. The second line of the file is expected to be its first
    // "DevStatusUpdate".
    EXPECT_EQ(read_bytes(fd, 100000, 300), LocalLinkSim::wire(1, lines[1]));

    ASSERT_TRUE(sim.wait_frames(2, 1000));
    const auto frames = sim.frames();
    EXPECT_EQ(frames[0].type, 2);
    EXPECT_EQ(frames[0].body, "");
    EXPECT_EQ(frames[1].type, 1);
    EXPECT_EQ(frames[1].body, R"({"primative":"GetStatus"})");
    close(fd);
}

TEST(LocalLinkSim, SilentRecordsButAnswersNothingAndCloseEndsTheClient)
{
    LocalLinkSim sim(0);
    char tmpl[] = "/tmp/cc-local-link-XXXXXX";
    const int tmp = mkstemp(tmpl);
    ASSERT_GE(tmp, 0);
    // Only the name is needed, as the simulator opens the file itself for each frame.
    close(tmp);
    sim.record_to(tmpl);
    sim.set_snapshot({R"({"primative":"ServerInfoConfig","ip":"1.2.3.4"})"});
    // Set before dialing, since the snapshot is sent, or left out, at the moment of accepting.
    sim.set_silent(true);
    const int fd = dial(sim.port());
    put(fd, kKeepAlive);
    // on_frame() holds the lock until it has decided whether to answer. Once this wait returns,
    // the first keep-alive is settled and ending the silence below cannot bring a late reply to
    // it.
    ASSERT_TRUE(sim.wait_frames(1, 1000));
    // Nothing within 300 ms shows that both the snapshot and the keep-alive answer were held back.
    EXPECT_TRUE(read_bytes(fd, 1, 300).empty());

    sim.set_silent(false);
    put(fd, kKeepAlive);
    EXPECT_EQ(read_bytes(fd, 6), kKeepAlive);
    ASSERT_TRUE(sim.send_json("{}"));
    // The six raw bytes become nine: a flag at each end, and the closing brace 7D is escaped as 7D
    // 3D.
    EXPECT_EQ(read_bytes(fd, 9), (Bytes{0x7E, 0x00, 0x01, 0x00, 0x02, 0x7B, 0x7D, 0x3D, 0x7E}));

    sim.close_client();
    bool closed = false;
    read_bytes(fd, 1, 1000, &closed);
    EXPECT_TRUE(closed);
    close(fd);
    // The next client is accepted and gets the snapshot.
    const int fd2 = dial(sim.port());
    // The count includes the first client, so 2 means this one was accepted.
    EXPECT_TRUE(sim.wait_connections(2, 1000));
    EXPECT_EQ(read_bytes(fd2, 1000, 300), LocalLinkSim::wire(1, R"({"primative":"ServerInfoConfig","ip":"1.2.3.4"})"));
    close(fd2);

    std::ifstream rec(tmpl);
    std::string all((std::istreambuf_iterator<char>(rec)), std::istreambuf_iterator<char>());
    // Both keep-alives are recorded, the silent one included. Each line is the type, the space and
    // an empty body.
    EXPECT_EQ(all, "2 \n2 \n");
    unlink(tmpl);
}

}  // namespace
