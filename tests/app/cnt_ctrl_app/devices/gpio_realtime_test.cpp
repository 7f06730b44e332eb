// The GPIO module as the program starts it: board detection, the poll task
// in real time, an input driven through the control socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <chrono>

#include "app/cnt_ctrl_app/store/store_state.h"
#include "tests/app/cnt_ctrl_app/devices/devices_fixture.h"
#include "tests/support/wait_until.h"

namespace {

// Waits up to timeoutMs for a message of the type, skipping others.
bool wait_for(uint16_t type, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& m : drain_messages(50)) {
            if (m.type == type) return true;
        }
    }
    return false;
}

}  // namespace

TEST(GpioModule, DetectsTheBoardAndPostsTheLockInputFromTheSocket)
{
    TempBoardRoot root;
    bring_up_board(root, "hw_version = 7\npca9545 = 1\n");
    open_manager_queue();
    sys_state_set_sys_ready_state(eOS_FALSE);
    testing::internal::CaptureStdout();
    ASSERT_EQ(CntGpioModuleInit(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("dev version is 07\n"), std::string::npos);
    EXPECT_EQ(GetCntArchType(), CNT_ARCH_TYPE_NEW_V30_VTX);
    EXPECT_EQ(IsCntSupportVlanCfg(), eOS_TRUE);
    EXPECT_EQ(IsCntSupportSfpPort(), eOS_TRUE);
    // The hot-plug switch answered and was set to no channel.
    EXPECT_EQ(GetCntHdmiHpdSt(), eOS_TRUE);
    EXPECT_EQ(sim_board().i2c_log(1, kSimAddrPca9545), (std::vector<std::string>{"R - 1", "W - 00"}));
    // The HDMI switch was started.
    EXPECT_EQ(sim_board().i2c_log(0, kSimAddrEp9442).at(0), "W 40 41");

    sys_state_set_sys_ready_state(eOS_TRUE);
    usleep(300000);
    drain_messages();
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(socket_ask(root.at("/run/simboard.sock"), "GPIO SET 20 1"), "OK");
    ASSERT_TRUE(wait_for(eSVC_MSG_TYPE_LOCK_STATE_LEVEL_HIGH, kWaitLimit.count()));
    // Never before the debounce time of 22 polls.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    ASSERT_TRUE(wait_for(eSVC_MSG_TYPE_HDMI_HPD_EVENT, kWaitLimit.count()));
}
