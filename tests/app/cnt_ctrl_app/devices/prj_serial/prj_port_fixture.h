// A started store on a simulated board with the projector simulator on
// $BOARD_ROOT/dev/ttyS2 and the projector port open.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/mac_reader.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "tests/app/cnt_ctrl_app/devices/devices_fixture.h"
#include "tests/sim/projector/projector_sim.h"

using Bytes = std::vector<uint8_t>;

// Brings up a board under a temporary root and opens the projector port against a simulator, so
// tests can send commands and read back the bytes. SetUp starts the store, writes known projector
// commands, creates the simulator and opens the port last. The static helpers copy a stored
// configuration, let the caller edit it and save it whole. put_slot stores a command as a count
// byte and its data, which may be at most REC_CMD_SLOT_64 - 1 bytes long.
inline void put_slot(uint8_t* slot, const Bytes& bytes)
{
    memset(slot, 0, REC_CMD_SLOT_64);
    slot[0] = static_cast<uint8_t>(bytes.size());
    memcpy(slot + 1, bytes.data(), bytes.size());
}

class PrjPortTest : public ::testing::Test {
   protected:
    TempBoardRoot root_;
    std::unique_ptr<ProjectorSim> prj;

    void SetUp() override
    {
        bring_up_board(root_);
        // The name must match the directory of the address file written next.
        SetDevNetIfName("eth0");
        root_.write("/sys/class/net/eth0/address", "02:00:00:00:01:00\n");
        root_.write("/opt/smp86xx/devid", "2812345678");
        root_.write("/dev/.keep", "");
        // Keeps what the store prints while starting out of the test output.
        testing::internal::CaptureStdout();
        central_ctrl_init_sys_state();
        testing::internal::GetCapturedStdout();
        CntSetBoardVersion(0);
        CntSetHdmiHpdSt(eOS_FALSE);
        first_prj([](cnt_projector_cfg& c) {
            c.project_cmd.baund_rate = 5;
            c.project_cmd.check_bit = 0;
            put_slot(c.project_cmd.cmd_open, {0x02, 0x50, 0x4F, 0x4E, 0x03});
            put_slot(c.project_cmd.cmd_close, {0x02, 0x50, 0x4F, 0x46, 0x03});
            put_slot(c.project_cmd.cmd_chnn1, {0xC1});
            put_slot(c.project_cmd.cmd_chnn2, {0xC2});
            put_slot(c.project_cmd.cmd_chnn3, {0xC3});
            put_slot(c.project_cmd.cmd_chnn4, {0xC4});
        });
        // Opening leaves an already open port as it is, so one left from before must be closed or
        // it would not be connected to the new simulator.
        PrjSerialClose();
        prj = std::make_unique<ProjectorSim>(root_.at("/dev/ttyS2"));
        ASSERT_TRUE(prj->ok());
        ASSERT_EQ(CntCtrlInitPrjSerialPara(), 0);
    }
    void TearDown() override
    {
        // The port is closed while the simulator's end still exists.
        PrjSerialClose();
        prj.reset();
        CntSetBoardVersion(0);
        CntSetHdmiHpdSt(eOS_FALSE);
    }

    template <typename F>
    static void first_prj(F edit)
    {
        cnt_projector_cfg c = *sys_cfg_get_first_projector_cfg();
        edit(c);
        save_first_prj_cfg(&c);
    }
    template <typename F>
    static void hdbt_prj(F edit)
    {
        cnt_projector_cfg c = *sys_cfg_get_hdbt_cfg();
        edit(c);
        save_hdbt_prj_cfg(&c);
    }
    template <typename F>
    static void adv(F edit)
    {
        cnt_sys_adv_cfg c = sys_cfg_get_adv_cfg_copy();
        edit(c);
        save_sys_adv_cfg(&c);
    }
};
