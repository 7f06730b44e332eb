// A started store on a simulated board, a peer on a pseudo-terminal linked at
// $BOARD_ROOT/dev/ttyUSB0 (the USB-serial adapter) and the manager queue.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/devices/usb_serial.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/mac_reader.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "tests/app/cnt_ctrl_app/devices/devices_fixture.h"
#include "tests/sim/projector/projector_sim.h"

using Bytes = std::vector<uint8_t>;

inline void no_sleep(uint32_t) {}

// Gives each test an initialised store, an empty manager queue and a closed port, with no adapter
// present until plug() creates the peer. The port and the queue are shared by the process, so
// SetUp clears what an earlier test may have left.
class UsbPortTest : public ::testing::Test {
   protected:
    TempBoardRoot root_;
    std::unique_ptr<ProjectorSim> peer;

    void SetUp() override
    {
        bring_up_board(root_);
        SetDevNetIfName("eth0");
        root_.write("/sys/class/net/eth0/address", "02:00:00:00:01:00\n");
        root_.write("/opt/smp86xx/devid", "2812345678");
        root_.write("/dev/.keep", "");
        // Start-up output is swallowed here so that it stays out of the test log.
        testing::internal::CaptureStdout();
        central_ctrl_init_sys_state();
        testing::internal::GetCapturedStdout();
        open_manager_queue();
        drain_messages();
        UsbComClose();
    }
    void TearDown() override
    {
        // The port is closed while the peer still exists, so the close is not a hang-up.
        UsbComClose();
        peer.reset();
        CntSetBoardVersion(0);
    }
    // The adapter plugged in.
    void plug()
    {
        peer = std::make_unique<ProjectorSim>(root_.at("/dev/ttyUSB0"));
        // A failed ASSERT only leaves plug(); the calling test goes on.
        ASSERT_TRUE(peer->ok());
    }
    template <typename F>
    static void adv(F edit)
    {
        // Edits a copy of the whole configuration, so fields that edit does not touch are saved
        // back unchanged.
        cnt_sys_adv_cfg c = sys_cfg_get_adv_cfg_copy();
        edit(c);
        save_sys_adv_cfg(&c);
    }
    static void usb_mode(int type)
    {
        adv([type](cnt_sys_adv_cfg& c) { c.usb2SerialCtrlType = static_cast<uint8_t>(type); });
    }
};
