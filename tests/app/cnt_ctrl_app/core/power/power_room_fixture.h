// The room on a simulated board with the panel on a pseudo-terminal and the
// projector simulator on its port: what the panel receives and which outputs
// change, in order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/core/power_seq.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/panel_port.h"
#include "tests/app/cnt_ctrl_app/core/prj/prj_room_fixture.h"

class PowerRoomTest : public PrjRoomTest {
   protected:
    void SetUp() override
    {
        PrjRoomTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(panel_.open(root_));
        CntCtrlInitLedState();
        sys_state_set_sys_power(eOS_FALSE);
        sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_NONE);
        for (uint8_t n = 0; n < 3; ++n) sys_state_set_extend_dev_power(n, eOS_FALSE);
        reference_config();
        sim_board().clear_logs();
        frames();
        prj_sent();
    }
    void TearDown() override
    {
        PanelLinkReset();
        PrjRoomTest::TearDown();
    }

    // Projector linkage on, volumes 40 and 30, outlet 0 on the extended power
    // interface, an external power-off delay of 3 s, the lock open for 2 s.
    void reference_config()
    {
        central_ctrl_cfg c = sys_cfg_get_sys_cfg_copy();
        c.external_amp_cfg = static_cast<uint8_t>(c.external_amp_cfg | 0x10);
        c.system_cfg = static_cast<uint8_t>((c.system_cfg & 0xF0) | 1);
        c.default_audio_vol = 40;
        c.default_mic_vol = 30;
        set_sys_cfg(&c);
        adv([](cnt_sys_adv_cfg& a) {
            a.extPwrDelay = 3;
            a.eleLockDelay = 2;
            a.expPwrLinkBrd = 0;
        });
        cnt_power_interface_cfg pi{ePOWER_INTERFACE_EXTEND_POWER, 0, 0};
        save_power_interface_cfg(&pi);
    }

    // Panel payloads written since the last call, as hex.
    std::vector<std::string> frames()
    {
        std::vector<std::string> out;
        for (const Bytes& f : panel_.payloads()) out.push_back(hex_of(f));
        return out;
    }

    // Projector bytes written since the last call, as hex.
    std::string prj_sent()
    {
        bool ok = false;
        const Bytes raw = prj->take_written(10000, &ok);
        EXPECT_TRUE(ok) << "the projector port's marker did not come back";
        return ProjectorSim::hex(raw);
    }

    // Output changes since the last clear, in board order: "out N=L".
    static std::vector<std::string> output_changes()
    {
        struct Ch {
            uint64_t seq;
            std::string text;
        };
        std::vector<Ch> all;
        for (int i = 0; i <= 17; ++i) {
            for (const SimPinChange& c : sim_board().pin_history(sim_gpio_pin(i))) {
                all.push_back({c.seq, "out " + std::to_string(i) + "=" + std::to_string(c.level)});
            }
        }
        std::sort(all.begin(), all.end(), [](const Ch& a, const Ch& b) { return a.seq < b.seq; });
        std::vector<std::string> out;
        for (const Ch& c : all) out.push_back(c.text);
        return out;
    }

    static bool has(const std::vector<std::string>& v, const std::string& s)
    {
        return std::find(v.begin(), v.end(), s) != v.end();
    }

    PanelPort panel_;
};
