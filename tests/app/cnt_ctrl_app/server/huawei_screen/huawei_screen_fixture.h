// A store on a temporary board root with the conference-screen settings, the
// screen queue read by the test, and helpers to drain it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/server/huawei_screen_ctrl.h"
#include "app/cnt_ctrl_app/server/huawei_screen_queue.h"
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"
#include "app/cnt_ctrl_app/store/huawei_screen_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "tests/support/temp_board_root.h"

namespace screen_test {

// One message taken from the screen queue.
struct Posted {
    uint16_t src;
    uint16_t type;
    std::vector<uint8_t> data;
};

inline uint32_t ipv4(int a, int b, int c, int d)
{
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 |
           static_cast<uint32_t>(d);
}

// Settings: user admin, the password, power control, screen count and the
// two slots at 127.0.0.2 and 127.0.0.3.
inline huaWeiScreenCfgInfo_t screen_cfg(uint8_t pwrCtrl, uint8_t num, uint8_t ctrl1, uint8_t ctrl2,
                                        const char* password = "pw")
{
    huaWeiScreenCfgInfo_t cfg = {};
    strncpy(cfg.userName, "admin", sizeof cfg.userName - 1);
    strncpy(cfg.passWord, password, sizeof cfg.passWord - 1);
    cfg.isPwrCtrl = pwrCtrl;
    cfg.screenNum = num;
    cfg.otherCfg[0] = {1, ctrl1, {0, 0}, ipv4(127, 0, 0, 2)};
    cfg.otherCfg[1] = {2, ctrl2, {0, 0}, ipv4(127, 0, 0, 3)};
    return cfg;
}

class ScreenQueueTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        VosInit();
        tVosQid qid = VOS_INVALID_QID;
        ASSERT_EQ(VosNewQueue(400, 8, &qid), eOD_RET_SUCCESS);
        CntHuaWeiScreenCtrlQid = qid;
    }
    void SetUp() override
    {
        drain();
        HuaWeiScreenResetState();
        huawei_screen_timer_reset();
    }
    void set_cfg(const huaWeiScreenCfgInfo_t& cfg)
    {
        testing::internal::CaptureStdout();
        save_huawei_screen_cfg(reinterpret_cast<const uint8_t*>(&cfg));
        testing::internal::GetCapturedStdout();
    }
    // Every message waiting, in order; the queue is empty after.
    std::vector<Posted> drain()
    {
        std::vector<Posted> out;
        for (;;) {
            tOdMsg raw = nullptr;
            if (VosRxQueue(CntHuaWeiScreenCtrlQid.load(), VOS_RX_NO_WAIT, 0, &raw) != eOD_RET_SUCCESS || raw == nullptr)
                return out;
            auto* msg = static_cast<tSvcMsg*>(raw);
            out.push_back({msg->msgSrc, msg->msgType, std::vector<uint8_t>(msg->data, msg->data + msg->length)});
            FreeSvcMsg(msg);
        }
    }

    TempBoardRoot root_;
};

}  // namespace screen_test
