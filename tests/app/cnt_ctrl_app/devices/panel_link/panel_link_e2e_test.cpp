// Real time, real receive task: a panel that answers keeps the link at
// 115200; when it falls silent the link goes back to 19200.
#include <gtest/gtest.h>

#include <termios.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "tests/sim/panel/panel_sim.h"
#include "tests/support/temp_board_root.h"

static bool eventually(const std::function<bool()>& cond, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}

TEST(PanelLinkE2E, AnsweringPanelStaysFastSilentPanelFallsBack)
{
    TempBoardRoot root;
    root.write("/dev/.keep", "");
    PanelSim sim(root.at("/dev/ttyS1"));
    ASSERT_TRUE(sim.ok());
    sim.set_type(1);
    ASSERT_EQ(CtrlPanelSerialModuleInit(), 0);
    EXPECT_EQ(sim.speed(), B19200);

    sim.send_type_report();
    ASSERT_TRUE(eventually([&] { return sim.speed() == B115200; }, 3000));
    // Queries once a second, answered: the link stays up.
    ASSERT_TRUE(eventually([&] { return sim.queries() >= 3; }, 6000));
    EXPECT_EQ(PanelRfIsOnline(), eOS_TRUE);
    EXPECT_EQ(sim.speed(), B115200);
    EXPECT_EQ(GetPanelType(), PANEL_TYPE_WITH_LCD);

    sim.set_answer_queries(false);
    ASSERT_TRUE(eventually([&] { return PanelIsLegacy() == eOS_TRUE; }, 10000));
    ASSERT_TRUE(eventually([&] { return sim.speed() == B19200; }, 3000));
    EXPECT_EQ(GetPanelType(), PANEL_TYPE_WITHOUT_LCD);
}
