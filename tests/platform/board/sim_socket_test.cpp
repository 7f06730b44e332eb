/*
 * Talks to the simulated board over its Unix socket, as an outside tool would. Starting the board
 * creates the socket below the current board root, and each request line then gets one reply line.
 * Some replies are checked against the board object in the same process, which shows that both
 * reach the same state. A later start under another root moves the socket, and without a root the
 * commands still work by direct call.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

#include "platform/board/board.h"
#include "platform/board/sim/sim_board.h"
#include "tests/support/temp_board_root.h"

namespace {

// Returns a connected descriptor that the caller closes, or -1. The path must be shorter than
// sun_path; the zeroed structure supplies its terminating null.
int connect_to(const std::string& path)
{
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.c_str(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reading one byte at a time stops exactly at the newline, so nothing of a later reply is
// swallowed. If the connection ends early, the part received so far is returned.
std::string ask(int fd, const std::string& line)
{
    std::string out = line + "\n";
    EXPECT_EQ(write(fd, out.data(), out.size()), static_cast<ssize_t>(out.size()));
    std::string reply;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') reply.push_back(c);
    return reply;
}

}  // namespace

TEST(SimSocket, ServesTheLineProtocolAtTheBoardRoot)
{
    TempBoardRoot root;
    // A stale socket file of an earlier run is replaced.
    root.write("/run/simboard.sock", "stale");
    root.write("/sim/board.conf", "hw_version = 3\nrtc = 2025-03-09 14:05:07\n");
    ASSERT_EQ(board_start(), 0);
    struct stat st;
    ASSERT_EQ(stat(root.at("/run/simboard.sock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    int fd = connect_to(root.at("/run/simboard.sock"));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ask(fd, "GPIO GET 25"), "1");
    // Version 3 is binary 011, so pins 25 and 26 are high and pin 27 is low.
    EXPECT_EQ(ask(fd, "GPIO GET 27"), "0");
    EXPECT_EQ(ask(fd, "GPIO SET 20 1"), "OK");
    EXPECT_EQ(sim_board().gpio_level(20), 1);
    EXPECT_EQ(ask(fd, "GPIO SET 40 1"), "ERR bad pin");
    // The comparison stops after the minutes, because the seconds may have moved on since the
    // start.
    EXPECT_EQ(ask(fd, "RTC GET").substr(0, 16), "2025-03-09 14:05");
    EXPECT_EQ(ask(fd, "RTC SET 2026-01-02 03:04:05"), "OK");
    EXPECT_EQ(ask(fd, "I2C FAIL 0 A2 1"), "OK");
    EXPECT_EQ(ask(fd, "HDMI SIGNAL 2 1"), "OK");
    EXPECT_EQ(ask(fd, "HDMI REG 4A"), "00");
    EXPECT_EQ(ask(fd, "PT2314 GET A"), "");
    EXPECT_EQ(ask(fd, "CONF pca9545 0"), "OK");
    EXPECT_EQ(ask(fd, "FOO"), "ERR bad command");
    sim_board().reg_write(0x26C00, 6);
    EXPECT_EQ(ask(fd, "REG GET 26C00"), "0x00000006");
    EXPECT_EQ(ask(fd, "GPIO HISTORY 20").substr(0, 2), "1@");
    close(fd);

    // A new board root moves the socket.
    TempBoardRoot other;
    ASSERT_EQ(board_start(), 0);
    fd = connect_to(other.at("/run/simboard.sock"));
    ASSERT_GE(fd, 0);
    // Pin 20 was set to 1 under the first root; reading 0 shows that the start under a new root
    // begins with fresh state.
    EXPECT_EQ(ask(fd, "GPIO GET 20"), "0");
    close(fd);
}

TEST(SimSocket, NoBoardRootNoSocket)
{
    unsetenv("BOARD_ROOT");
    EXPECT_EQ(board_start(), 0);
    EXPECT_EQ(sim_command("GPIO GET 24"), "1");
}
