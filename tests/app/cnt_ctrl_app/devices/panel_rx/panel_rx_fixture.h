// Panel-command tests: the key fixture plus the upgrade task's queue.
#pragma once

#include "app/cnt_ctrl_app/devices/panel_rx.h"
#include "app/cnt_ctrl_app/devices/panel_upgrade_msg.h"
#include "tests/app/cnt_ctrl_app/devices/panel_keys/panel_keys_fixture.h"

using Bytes = std::vector<uint8_t>;
using V = std::vector<KeyMsg>;

class PanelRxTest : public PanelKeysTest {
   protected:
    static void SetUpTestSuite()
    {
        PanelKeysTest::SetUpTestSuite();
        if (upgradeQid_ == VOS_INVALID_QID) {
            ASSERT_EQ(eOD_RET_SUCCESS, VosNewQueue(100, 0, &upgradeQid_));
        }
        PanelUpgradeQid = upgradeQid_;
    }
    static void TearDownTestSuite()
    {
        PanelUpgradeQid = VOS_INVALID_QID;
        PanelKeysTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        PanelKeysTest::SetUp();
        PanelLinkReset();
        drain_queue(upgradeQid_);
    }
    void TearDown() override
    {
        PanelLinkReset();
        PanelKeysTest::TearDown();
    }

    static eOsBool rx(const Bytes& payload) { return process_msg(payload.data(), (uint32_t)payload.size()); }
    static std::vector<KeyMsg> upgrade_posted() { return drain_queue(upgradeQid_); }

    static inline tVosQid upgradeQid_ = VOS_INVALID_QID;
};

inline KeyMsg serial_msg(uint16_t type, std::vector<uint8_t> data = {})
{
    return KeyMsg{eMSG_SRC_TYPE_SERIAL, type, std::move(data)};
}
