// Real time, real receive task: a panel that answers keeps the link at
// 115200; when it falls silent the link goes back to 19200.
#include <gtest/gtest.h>

#include <termios.h>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "tests/sim/panel/panel_sim.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/wait_until.h"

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
    ASSERT_TRUE(wait_until([&] { return sim.speed() == B115200; }));
    // Queries once a second, answered: the link stays up.
    ASSERT_TRUE(wait_until([&] { return sim.queries() >= 3; }));
    EXPECT_EQ(PanelRfIsOnline(), eOS_TRUE);
    EXPECT_EQ(sim.speed(), B115200);
    EXPECT_EQ(GetPanelType(), PANEL_TYPE_WITH_LCD);

    sim.set_answer_queries(false);
    ASSERT_TRUE(wait_until([&] { return PanelIsLegacy() == eOS_TRUE; }));
    ASSERT_TRUE(wait_until([&] { return sim.speed() == B19200; }));
    EXPECT_EQ(GetPanelType(), PANEL_TYPE_WITHOUT_LCD);
}
