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
    EXPECT_EQ(proc_run({ctl, "-s", root.at("/run/none.sock"), "RTC", "GET"}, &out, 5000), 2);
}
