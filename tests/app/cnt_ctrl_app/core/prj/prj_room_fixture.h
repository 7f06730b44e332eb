// The room's picture on a simulated board: a started store, a fresh manager,
// the projector simulator on the projector port and a stepped one-second tick.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/tick_handler.h"
#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "tests/app/cnt_ctrl_app/devices/prj_serial/prj_port_fixture.h"

class PrjRoomTest : public PrjPortTest {
   protected:
    void SetUp() override
    {
        PrjPortTest::SetUp();
        cnt_mgmr_reset();
        sys_state_set_sys_power(eOS_TRUE);
        sys_state_set_cur_proj(ePRJ_INPUT_TYPE_NONE);
        sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
        sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
        sys_state_set_proj_lamp(eOS_FALSE);
        // The display settings are applied once at start; begin in step.
        quiet([] { sys_ctrl_timer_handler(); });
        cnt_mgmr_reset();
        prj->take();
    }

    // Runs f with standard output captured and dropped.
    template <typename F>
    static void quiet(F f)
    {
        testing::internal::CaptureStdout();
        f();
        testing::internal::GetCapturedStdout();
    }

    static void tick()
    {
        quiet([] { sys_ctrl_timer_handler(); });
    }

    // Count of 3, interval 5 s, power-off delay 30 s.
    static void three_five_thirty()
    {
        first_prj([](cnt_projector_cfg& c) {
            c.project_cmd.stop_bit = 0;
            c.project_cmd.data_bit = 0;
            c.power_off_delay = 30;
        });
    }

    static uint8_t led(int l) { return CntCtrlGetLed(l); }
};
