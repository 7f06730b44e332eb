// A simulated board on a fresh board root, with the settings the actuators read.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "tests/app/cnt_ctrl_app/devices/devices_fixture.h"

void load_device_id();  // store start-up step (device_id.cpp)

class ActuatorTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        set_device_id("2812345678");
        bring_up_board(root_);
        load_sys_adv_cfg();
        load_power_interface_cfg();
        load_linkage_pc_cfg();
        load_first_prj_cfg();
        CntSetBoardVersion(0);
        for (uint8_t n = 0; n < 3; ++n) sys_state_set_extend_dev_power(n, eOS_FALSE);
        sys_state_set_sys_power(eOS_FALSE);
        sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_NONE);
    }

    void set_device_id(const std::string& id)
    {
        root_.write("/opt/smp86xx/devid", id);
        load_device_id();
    }

    // Board version 0..15 (versions 0..5 give board types 0..5; 8 is a qm74
    // box; 6 and 7 have the VLAN switch, 7 also the SFP port).
    static void board(uint8_t version) { CntSetBoardVersion(version); }

    template <typename F>
    void adv(F edit)
    {
        cnt_sys_adv_cfg c = sys_cfg_get_adv_cfg_copy();
        edit(c);
        save_sys_adv_cfg(&c);
    }

    void power_interfaces(uint8_t ext, uint8_t scrn, uint8_t main)
    {
        cnt_power_interface_cfg p{ext, scrn, main};
        save_power_interface_cfg(&p);
    }

    // The projector screen is in use when its scroll time is set (boards 0, 2, 4, 5).
    void projector_screen(bool used)
    {
        cnt_projector_cfg p = *sys_cfg_get_first_projector_cfg();
        p.screen_scroll_time = used ? 20 : 0;
        save_first_prj_cfg(&p);
    }

    // Levels of the GPIO outputs 0..17, as a string of '0'/'1'.
    static std::string outputs()
    {
        std::string s;
        for (int i = 0; i <= 17; ++i) s += sim_board().gpio_level(i) != 0 ? '1' : '0';
        return s;
    }

    static int out(int index) { return sim_board().gpio_level(index); }

    // Level changes on the GPIO outputs since the last clear_logs().
    static size_t output_changes()
    {
        size_t n = 0;
        for (int i = 0; i <= 17; ++i) n += sim_board().pin_history(sim_gpio_pin(i)).size();
        return n;
    }

    static std::string outlets()
    {
        std::string s;
        for (uint8_t n = 0; n < 3; ++n) s += sys_state_get_extend_dev_power(n) == eOS_TRUE ? '1' : '0';
        return s;
    }

    TempBoardRoot root_;
};
