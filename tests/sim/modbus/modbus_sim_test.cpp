// The sensor simulator's answers and log, played against a local peer on its
// pseudo-terminal.
#include "tests/sim/modbus/modbus_sim.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdlib>

namespace {

using Bytes = std::vector<uint8_t>;

// Address 1, function 3, start register 0, seven registers, then the CRC 0804 with its low byte
// first.
const Bytes kReq = {0x01, 0x03, 0x00, 0x00, 0x00, 0x07, 0x04, 0x08};

TEST(ModbusSim, AnswersKnownSensorsAndLogsTheLine)
{
    char dir[] = "/tmp/modbus-sim-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/ttyUSB0";
    ModbusSim sim(link);
    ASSERT_TRUE(sim.ok());
    // Seven words make 14 data bytes, the 0E in the answer. With three bytes before them and two
    // of CRC the answer is 19 bytes long.
    sim.set_sensor({1, 1, 3, {0x0292, 0x00FA, 0, 0, 0, 0, 0x012C}});
    EXPECT_EQ(ModbusSim::hex(sim.answer_to(kReq)), "01 03 0E 02 92 00 FA 00 00 00 00 00 00 00 00 01 2C 08 52");
    Bytes other = kReq;
    other[0] = 2;
    EXPECT_TRUE(sim.answer_to(other).empty()) << "no sensor at 2";
    sim.set_answer(ModbusSim::Answer::kBadCrc);
    // Each byte before the last takes three characters, so position 51 is where byte 18 starts,
    // the first of the CRC. Only its high byte changes, from 52 to AD.
    EXPECT_EQ(ModbusSim::hex(sim.answer_to(kReq)).substr(51), "08 AD");
    sim.set_answer(ModbusSim::Answer::kBurst, 300);
    EXPECT_EQ(sim.answer_to(kReq).size(), 300u);
    sim.set_answer(ModbusSim::Answer::kSilent);
    EXPECT_TRUE(sim.answer_to(kReq).empty());
    sim.set_answer(ModbusSim::Answer::kNormal);

    // On the line: the request at 9600 baud, 1 stop bit, and the answer.
    const int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    struct termios t;
    tcgetattr(fd, &t);
    // Raw mode keeps the terminal from treating bytes such as 03 as control characters.
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    // Must come before the write, because the simulator reads the speed when the request arrives.
    tcsetattr(fd, TCSANOW, &t);
    ASSERT_EQ(write(fd, kReq.data(), kReq.size()), 8);
    // The second line, the answer, is added after the bytes were written, so they can be read from
    // here on.
    ASSERT_TRUE(sim.wait_log(2, 10000));
    EXPECT_EQ(sim.log()[0], "req 01 03 00 00 00 07 04 08 speed 9600 stop 1");
    Bytes got(19);
    size_t have = 0;
    while (have < got.size()) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = read(fd, got.data() + have, got.size() - have);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
    }
    EXPECT_EQ(ModbusSim::hex(got), "01 03 0E 02 92 00 FA 00 00 00 00 00 00 00 00 01 2C 08 52");
    close(fd);
    // The simulator is still alive and would remove its link only later, but rmdir() needs an
    // empty directory now.
    unlink(link.c_str());
    rmdir(dir);
}

}  // namespace
