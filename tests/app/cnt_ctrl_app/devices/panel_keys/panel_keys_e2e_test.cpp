// Real time: key frames from the simulated panel through the receive task,
// the key handler and the timer task to the manager queue.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "tests/sim/panel/panel_sim.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/wait_until.h"

namespace {

std::vector<uint16_t> manager_types(int waitMs)
{
    std::vector<uint16_t> types;
    for (;;) {
        tOdMsg m = nullptr;
        if (VosRxQueue(CntrCtrlQid.load(), 0, waitMs, &m) != eOD_RET_SUCCESS || m == nullptr) break;
        tSvcMsg* msg = static_cast<tSvcMsg*>(m);
        types.push_back(msg->msgType);
        FreeSvcMsg(msg);
    }
    return types;
}

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The receive task has handled the release.
bool key_released()
{
    return wait_until([] { return PanelCurrentKey() == 0; });
}

TEST(PanelKeysE2E, PowerKeyHeldFromThePanelSwitchesTheRoomOn)
{
    TempBoardRoot root;
    root.write("/dev/.keep", "");
    PanelSim sim(root.at("/dev/ttyS1"));
    ASSERT_TRUE(sim.ok());
    VosInit();
    tVosQid qid = VOS_INVALID_QID;
    ASSERT_EQ(eOD_RET_SUCCESS, VosNewQueue(100, 0, &qid));
    CntrCtrlQid = qid;
    central_ctrl_set_sys_enable_stat(1);
    sys_state_set_sys_ready_state(eOS_TRUE);
    sys_state_set_sys_power(eOS_FALSE);
    ASSERT_EQ(0, CtrlPanelSerialModuleInit());

    // Released after 150 ms: nothing.
    sim.send_key(3, true);
    sleep_ms(150);
    sim.send_key(3, false);
    EXPECT_TRUE(key_released());
    EXPECT_EQ(std::vector<uint16_t>{}, manager_types(1000));

    // Held 900 ms: one power-on, none at the release.
    sim.send_key(3, true);
    sleep_ms(900);
    sim.send_key(3, false);
    EXPECT_TRUE(key_released());
    EXPECT_EQ(std::vector<uint16_t>{eSVC_MSG_TYPE_PWR_ON}, manager_types(500));
}

}  // namespace
