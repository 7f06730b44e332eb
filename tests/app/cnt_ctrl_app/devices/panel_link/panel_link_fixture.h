// The panel link against the panel simulator on a pseudo-terminal at
// $BOARD_ROOT/dev/ttyS1, with a stepped clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "platform/sys/sys.h"
#include "tests/sim/panel/panel_sim.h"
#include "tests/support/temp_board_root.h"

using Bytes = std::vector<uint8_t>;

class PanelLinkTest : public ::testing::Test {
   protected:
    TempBoardRoot root;
    ManualClock clock;
    std::unique_ptr<PanelSim> sim;

    void SetUp() override
    {
        root.write("/dev/.keep", "");
        clock.set_mono_ms(1000000);
        clock.set_wall(1700000000);
        sys_clock_set(&clock);
        PanelLinkReset();
        sim = std::make_unique<PanelSim>(root.at("/dev/ttyS1"));
        ASSERT_TRUE(sim->ok());
        sim->set_answer_queries(false);
        ASSERT_EQ(PanelLinkOpenPort(), 0);
    }
    void TearDown() override
    {
        PanelLinkReset();
        sim.reset();
        sys_clock_set(nullptr);
    }

    // The panel sends bytes; the receive loop takes them in one step.
    void panel_sends(const Bytes& raw)
    {
        sim->send_raw(raw);
        PanelLinkRcvStep();
    }
    // One second passes on the monotonic clock; the wall clock jumps about.
    void next_second()
    {
        clock.advance_ms(1000);
        clock.set_wall(clock.wall_s() - 3600);
        PanelLinkClockCheck();
    }
    // Frames received by the panel after waitMs of quiet.
    std::vector<Bytes> settle(int waitMs = 150)
    {
        size_t n = sim->frames().size();
        for (;;) {
            if (!sim->wait_frames(n + 1, waitMs)) return sim->frames();
            n = sim->frames().size();
        }
    }
    // Brings the link to the new protocol with a type-0 report.
    void go_new_protocol()
    {
        panel_sends({0x7E, 0x01, 0x80, 0x7E});
        ASSERT_TRUE(sim->wait_frames(1, 2000));
        ASSERT_EQ(PanelRfIsOnline(), eOS_TRUE);
        settle();
        sim->clear();
    }
};
