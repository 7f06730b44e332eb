// The manager module started for real: its queue, task, one-second tick and
// the watchdog kicks it drives.
#include <chrono>

#include "app/cnt_ctrl_app/store/state_internal.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/mgmr_fixture.h"
#include "tests/support/wait_until.h"

namespace {

TEST(MgmrTaskE2eTest, PostsBeforeStartFailThenTheTaskDispatchesAndKicksTheWatchdog)
{
    TempBoardRoot root;
    VosInit();

    // No manager yet: every post fails and the sender keeps (and frees) its message.
    testing::internal::CaptureStdout();
    EXPECT_EQ(SendGpioMsg(eSVC_MSG_TYPE_PWR_ON), -1);
    EXPECT_EQ(sendMsgToMgmt(eSVC_MSG_TYPE_MAX, "abc", 3), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:  Send msg fail!\rError:  Send msg fail!\r");
    tSvcMsg* own = AllocSvcMsg(eMSG_SRC_TYPE_NET, eSVC_MSG_TYPE_PWR_ON, 0);
    EXPECT_EQ(SendMsgToCntCtrlMgmr(own), -1);
    FreeSvcMsg(own);

    bring_up_board(root);
    root.write("/opt/smp86xx/devid", "2812345678");
    root.write("/opt/smp86xx/watchdog", "1");
    root.write("/dev/watchdog", "");
    testing::internal::CaptureStdout();
    central_ctrl_init_sys_state();
    testing::internal::GetCapturedStdout();
    sys_state_set_sys_ready_state(eOS_FALSE);

    testing::internal::CaptureStdout();
    ASSERT_EQ(CntCtrlMgmrModuleInit(), 0);
    EXPECT_TRUE(wait_until([] { return sys_state_get_sys_ready_state() == 1; }));
    EXPECT_EQ(sendMsgToMgmt(eSVC_MSG_TYPE_MAX, nullptr, 0), 0);

    // About one kick a second.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait_until([&] { return root.read("/dev/watchdog").size() >= 3; }));
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string kicks = root.read("/dev/watchdog");
    EXPECT_EQ(kicks, std::string(kicks.size(), '\0'));
    EXPECT_LE(kicks.size(), static_cast<size_t>(secs) + 3);
    EXPECT_NE(out.find("watchdog enabled "), std::string::npos);
    EXPECT_NE(out.find("Central ctrl received invalid msgType:140 \r\n"), std::string::npos);
    // The manager runs for the life of the process.
}

}  // namespace
