// The panel port on a pseudo-terminal in the new protocol, and the frames the
// controller writes to it, decoded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "tests/support/panel_frames.h"
#include "tests/support/pty_peer.h"
#include "tests/support/temp_board_root.h"

void load_device_id();  // store start-up step (device_id.cpp)

using Bytes = std::vector<uint8_t>;

class PanelTxTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        root_.write("/opt/smp86xx/devid", "2812345678");
        load_device_id();
        load_config();
        load_sys_adv_cfg();
        load_cnt_dsp_cfg();
        CntSetBoardVersion(0);
        peer_ = std::make_unique<PtyPeer>(root_, "/dev/ttyS1");
        ASSERT_TRUE(peer_->ok());
        PanelLinkReset();
        ASSERT_EQ(PanelLinkOpenPort(), 0);
        PanelLinkSetLegacy(eOS_FALSE);
        SetPanelType(PANEL_TYPE_WITH_LCD);
        CntCtrlInitLedState();
        for (auto& c : Rf_Dev_Timeout_Num) c.store(0);
        for (uint8_t i = 0; i < CNT_RF_DEV_MAX; ++i) {
            sys_state_set_rf_dev_status(i, 0);
            sys_state_set_rf_dev_online_status(i, 0);
        }
        {
            auto ctrl = sys_state_get_rf_dev_ctrl();
            for (auto& b : *ctrl) b = 0;
        }
        sys_state_set_sys_power(eOS_FALSE);
    }
    void TearDown() override { PanelLinkReset(); }

    template <typename F>
    void adv(F edit)
    {
        cnt_sys_adv_cfg c = sys_cfg_get_adv_cfg_copy();
        edit(c);
        save_sys_adv_cfg(&c);
    }

    // Main settings change; the panel messages it triggers are dropped.
    template <typename F>
    void main_cfg(F edit)
    {
        central_ctrl_cfg c = sys_cfg_get_sys_cfg_copy();
        edit(c);
        set_sys_cfg(&c);
        load_cnt_dsp_cfg();
        raw(50);
    }

    Bytes raw(int waitMs = 100) { return peer_->read_all(waitMs); }

    // Every payload written so far, unescaped.
    std::vector<Bytes> frames(int waitMs = 100) { return panel_unframe(raw(waitMs)); }

    // The command byte of each payload, in order.
    static std::vector<int> cmds(const std::vector<Bytes>& fs)
    {
        std::vector<int> out;
        for (const auto& f : fs) out.push_back(f.size() > 1 ? f[1] : -1);
        return out;
    }

    TempBoardRoot root_;
    std::unique_ptr<PtyPeer> peer_;
};
