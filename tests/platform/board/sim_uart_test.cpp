// The simulated board's serial ports: there from start, an unplugged cable
// while no peer is attached, a wire to the peer while one is.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/board/board.h"
#include "platform/board/sim/sim_board.h"
#include "platform/board/sim/sim_uart.h"
#include "tests/sim/uart/uart_attach.h"
#include "tests/support/temp_board_root.h"

namespace {

// Checks every 10 ms until the time is up, for changes that the board makes on its own thread. The
// last check after the deadline still accepts a condition that came true during the final sleep.
bool eventually(const std::function<bool()>& cond, int timeoutMs = 2000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}

// The controller's end, as the panel link opens it: raw, reads return after
// 0.2 s of silence.
int open_port(const std::string& path)
{
    // O_NOCTTY keeps the port from becoming the controlling terminal of the test process.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct termios t;
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 2;
    cfsetospeed(&t, B115200);
    cfsetispeed(&t, B115200);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Waits up to waitMs for the first bytes, then 100 ms for each further piece, and returns what was
// collected. Silence gives an empty string, which the tests use to show that nothing arrived.
std::string read_some(int fd, int waitMs = 500)
{
    std::string got;
    struct pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, waitMs) > 0) {
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
        waitMs = 100;
    }
    return got;
}

// Writes everything within timeoutMs (the other end must be taking it).
bool write_all(int fd, const std::string& bytes, int timeoutMs = 3000)
{
    // Without O_NONBLOCK a write could block when the other end stops reading, and the deadline
    // would not be checked. The old flags are put back at the end, so later reads on the same
    // descriptor still wait as set up.
    int fl = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, fl | O_NONBLOCK);
    size_t done = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < bytes.size() && std::chrono::steady_clock::now() < end) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A short write moves done forward and the rest is tried again. A full buffer or an error
        // only costs a short sleep, and the deadline ends the attempts.
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    fcntl(fd, F_SETFL, fl);
    return done == bytes.size();
}

// Each test starts a board under its own root, with an ordinary file sitting where the port
// belongs.
class SimUartTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        root.write("/dev/ttyS1", "a stale file");
        ASSERT_EQ(board_start(), 0);
        sock = uart_socket_path(root.path(), "/dev/ttyS1");
        // The attaching side and the board each work out the socket path by themselves; if the two
        // differed, a peer would look for the port in the wrong place.
        ASSERT_EQ(sock, sim_uart_socket_path("/dev/ttyS1"));
    }

    TempBoardRoot root;
    std::string sock;
};

}  // namespace

TEST_F(SimUartTest, PortExistsFromStartAndIsAnUnpluggedCableWithoutAPeer)
{
    struct stat st;
    ASSERT_EQ(lstat(root.at("/dev/ttyS1").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the stale file is replaced by the port";
    EXPECT_EQ(sim_command("UART LIST"), "/dev/ttyS1 free /dev/ttyS2 free");

    int fd = open_port(root.at("/dev/ttyS1"));
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(isatty(fd));
    // Far more than a pseudo-terminal buffers: the board drops it.
    EXPECT_TRUE(write_all(fd, std::string(256 * 1024, 'x')));
    char c;
    // With VMIN at 0 the read gives up after the VTIME pause and returns 0 instead of blocking.
    EXPECT_EQ(read(fd, &c, 1), 0) << "a read times out";
    close(fd);
}

TEST_F(SimUartTest, AttachedPeerIsTheOtherEndUntilItLeaves)
{
    int fd = open_port(root.at("/dev/ttyS1"));
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(write_all(fd, "before"));  // dropped: nobody there yet
    // The pause gives the board time to take and drop the bytes. If they were still waiting when
    // the peer attached, they could show up in front of "to panel".
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    UartAttachment peer;
    std::string why;
    ASSERT_EQ(peer.attach(sock, &why), 0) << why;
    // The board may notice the new peer slightly after attach returns, so the list is polled
    // rather than read once.
    EXPECT_TRUE(eventually([] { return sim_command("UART LIST") == "/dev/ttyS1 attached /dev/ttyS2 free"; }));
    // Both ways, and the peer sees the line speed the controller set.
    ASSERT_TRUE(write_all(fd, "to panel"));
    EXPECT_EQ(read_some(peer.master()), "to panel");
    ASSERT_TRUE(write_all(peer.master(), "to box"));
    EXPECT_EQ(read_some(fd), "to box");
    struct termios t;
    ASSERT_EQ(tcgetattr(peer.master(), &t), 0);
    // The speed was set on the controller's descriptor; seeing it on the peer's end shows that
    // both belong to one terminal pair.
    EXPECT_EQ(cfgetospeed(&t), B115200);

    // One peer at a time.
    UartAttachment second;
    // Here the board answers and refuses, which gives -2 and its reply in why. A board that cannot
    // be reached gives -1, as the restart test shows.
    EXPECT_EQ(second.attach(sock, &why), -2);
    EXPECT_EQ(why, "ERR busy");

    // Leaving unplugs the cable again; the controller's end stays usable.
    peer.detach();
    EXPECT_TRUE(eventually([] { return sim_command("UART LIST") == "/dev/ttyS1 free /dev/ttyS2 free"; }));
    ASSERT_TRUE(write_all(fd, "while away"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The object that was refused before can attach once the port is free.
    ASSERT_EQ(second.attach(sock, &why), 0) << why;
    EXPECT_EQ(read_some(second.master(), 200), "") << "what was written while away is gone";
    ASSERT_TRUE(write_all(fd, "again"));
    EXPECT_EQ(read_some(second.master()), "again");
    close(fd);
}

TEST_F(SimUartTest, BoardRestartEndsTheAttachment)
{
    UartAttachment peer;
    std::string why;
    ASSERT_EQ(peer.attach(sock, &why), 0) << why;
    EXPECT_FALSE(peer.board_gone());
    TempBoardRoot other;
    // Starting under the new root ends the board of the old one, and with it the attachment made
    // there.
    ASSERT_EQ(board_start(), 0);
    EXPECT_TRUE(eventually([&] { return peer.board_gone(); }));
    EXPECT_EQ(peer.attach(sock, &why), -1) << "the old root has no board any more";
    // After losing its board the same object can attach again, this time through the path below
    // the new root.
    ASSERT_EQ(peer.attach(uart_socket_path(other.path(), "/dev/ttyS1"), &why), 0) << why;
}
