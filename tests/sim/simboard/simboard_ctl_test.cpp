/*
 * Runs the built simboard_ctl program against a board started in the test process and checks its
 * exit codes and output. The first test works in both directions: a level set by the client is
 * read back through sim_board(), and a pin set through sim_board() is read by the client. The
 * second takes the help text from the client, then hands command lines straight to sim_command(),
 * with no child process between.
 */
#include <gtest/gtest.h>

#include "platform/board/board.h"
#include "platform/board/sim/sim_board.h"
#include "platform/sys/sys.h"
#include "tests/support/temp_board_root.h"

// The client drives a running board through its socket.
TEST(SimboardCtl, SetsInputsAndReadsOutputs)
{
    TempBoardRoot root;
    ASSERT_EQ(board_start(), 0);
    const std::string ctl = std::string(getenv("CC_BINARY_DIR")) + "/bin/simboard_ctl";
    std::string out;
    EXPECT_EQ(proc_run({ctl, "GPIO", "SET", "20", "1"}, &out, 5000), 0);
    EXPECT_EQ(out, "OK\n");
    EXPECT_EQ(sim_board().gpio_level(20), 1);
    sim_board().sys_pin_set(12, 1);  // output 3 (MON_VGA_OUT_CTRL)
    out.clear();
    EXPECT_EQ(proc_run({ctl, "GPIO", "GET", "3"}, &out, 5000), 0);
    EXPECT_EQ(out, "1\n");
    out.clear();
    EXPECT_EQ(proc_run({ctl, "GPIO", "GET", "99"}, &out, 5000), 1);
    EXPECT_EQ(out, "ERR bad pin\n");
    // The path has no board behind it, so the client exits with 2; exit code 1 above means that a
    // board answered with ERR.
    EXPECT_EQ(proc_run({ctl, "-s", root.at("/run/none.sock"), "RTC", "GET"}, &out, 5000), 2);
}

TEST(SimboardCtl, HelpListsEveryCommandAndBadArgumentsAreNamed)
{
    TempBoardRoot root;
    ASSERT_EQ(board_start(), 0);
    const std::string ctl = std::string(getenv("CC_BINARY_DIR")) + "/bin/simboard_ctl";
    std::string out;
    EXPECT_EQ(proc_run({ctl, "help"}, &out, 5000), 0);
    for (const char* c :
         {"GPIO GET",    "GPIO SET",   "GPIO HISTORY",   "PIN GET",   "PIN SET",   "REG GET", "I2C LOG",
          "I2C FAIL",    "I2C ABSENT", "I2C COLLISIONS", "LOG CLEAR", "RTC GET",   "RTC SET", "PT2314 GET",
          "HDMI SIGNAL", "HDMI EDID",  "HDMI CORRUPT",   "HDMI REG",  "UART LIST", "CONF"}) {
        EXPECT_NE(out.find(c), std::string::npos) << c;
    }
    struct Case {
        // Replies from sim_command() carry no line end, unlike the client's output above. The last
        // case is a valid command: with no peer attached, both ports report free.
        std::string line, reply;
    } cases[] = {
        {"GPIO SET 20 2", "ERR level must be 0 or 1"},
        {"GPIO SET 20", "ERR usage: GPIO SET n 0|1 | GPIO GET n | GPIO HISTORY n"},
        {"I2C LOG 2 A2", "ERR bus must be 0 or 1"},
        {"I2C FAIL 0 XYZ 1", "ERR address must be hex 00..FF"},
        {"I2C FAIL 0 A2 -1", "ERR count must be 0..1000000"},
        {"HDMI SIGNAL 4 1", "ERR port must be 0..3"},
        {"RTC SET 2026-01-02 xx", "ERR time must be YYYY-MM-DD HH:MM:SS"},
        {"PT2314 GET C", "ERR chip must be A or B"},
        {"CONF colour blue", "ERR unknown setting colour or bad value blue"},
        {"UART LIST", "/dev/ttyS1 free /dev/ttyS2 free"},
    };
    for (const Case& c : cases) EXPECT_EQ(sim_command(c.line), c.reply) << c.line;
}
