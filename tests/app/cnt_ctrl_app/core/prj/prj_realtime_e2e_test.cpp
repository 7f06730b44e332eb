// The manager started for real: an open request leaves for the projector one
// interval later on the real one-second tick.
#include <chrono>

#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "tests/app/cnt_ctrl_app/core/prj/prj_room_fixture.h"
#include "tests/support/wait_until.h"

namespace {

TEST_F(PrjPortTest, OpenRequestReachesTheProjectorOnTheRealTick)
{
    VosInit();
    first_prj([](cnt_projector_cfg& c) {
        c.project_cmd.stop_bit = 2;  // one open command
        c.project_cmd.data_bit = 0;  // 5 s interval
    });
    sys_state_set_sys_power(eOS_TRUE);
    central_ctrl_set_sys_enable_stat_at_start(1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(CntCtrlMgmrModuleInit(), 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(sendMsgToMgmt(eSVC_MSG_TYPE_OPEN_PRJ, nullptr, 0), 0);
    const bool got = prj->wait_bytes(5, kWaitLimit.count());
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(got);
    EXPECT_EQ(ProjectorSim::hex(prj->take()), "02 50 4F 4E 03");
    EXPECT_GE(secs, 3.5);
    EXPECT_EQ(sys_state_get_project_state(), eCNT_CTRL_PRJ_PWR_STAT_OPENING);
    // The manager runs for the life of the process.
}

}  // namespace
