// The upgrade task and the panel link running, a panel in its boot loader
// scripted by the simulator's frame callback: the shipped image arrives whole.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/panel_tx_xconn.h"
#include "app/cnt_ctrl_app/devices/panel_upgrade_msg.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/panel_fw_push.h"
#include "app/cnt_ctrl_app/lan/upgrade_file.h"
#include "tests/app/cnt_ctrl_app/lan/upgrade/upgrade_fixture.h"
#include "tests/sim/panel/panel_sim.h"
#include "tests/support/wait_until.h"

// Runs the firmware push from the container file to the simulated serial port, with the real panel
// link in between. The simulator's callback plays the boot loader: it answers the version request,
// the start, each chunk and the end, and collects the chunk data. The link must reach its working
// speed before the push module starts and the panel reports in. The test then compares the
// collected image and the framing of the main commands.
TEST(PanelFwPushE2E, APanelInItsBootLoaderReceivesTheShippedImage)
{
    UpgradeRoot u;
    std::string image;
    for (int i = 0; i < 130; ++i) image.push_back(static_cast<char>(0x7E - i));  // escaped bytes too
    u.root().write(PANEL_UPGRADE_FILE_PATH, make_container({{160, 163, 0x01020305, image}}));
    // Creates the dev folder in which the simulator places its port.
    u.root().write("/dev/.keep", "");
    VosInit();
    LanHooks h = {};
    h.XconnSendData = XconnSendData;
    h.SetPanelUpgradeQid = [](tVosQid qid) { PanelUpgradeQid = qid; };
    lan_set_hooks(h);

    PanelSim sim(u.root().at("/dev/ttyS1"));
    ASSERT_TRUE(sim.ok());
    // The callback and the test body both use the variables below, so access to them is locked
    // while the simulator runs.
    std::mutex mu;
    std::vector<Bytes> toDevice;
    std::string got;
    bool ended = false;
    sim.set_on_frame([&](const Bytes& p) {
        if (p.size() < 5 || p[1] != 0x24 || p[2] != 0) return;
        Bytes d(p.begin() + 3, p.end());
        std::lock_guard<std::mutex> lock(mu);
        toDevice.push_back(p);
        if (d == Bytes{1, 0x21}) {
            sim.send_payload({9, 0xA4, 0, 6, 0xA1, 0x20, 1, 2, 3, 4});
        } else if (d.size() == 9 && d[1] == 0x22 && d[2] == 0) {
            sim.send_payload({6, 0xA4, 0, 3, 0xA2, 0, 0});
        } else if (d.size() > 6 && d[1] == 0x22 && d[2] == 1) {
            // Six bytes of chunk header come before the data and two closing bytes after it.
            got.append(d.begin() + 6, d.end() - 2);
            // Repeats the chunk's index; a wrong one would make the sender repeat the chunk.
            sim.send_payload({8, 0xA4, 0, 5, 0xA2, 1, d[3], d[4], 0});
        } else if (d == Bytes{2, 0x22, 2}) {
            ended = true;
            sim.send_payload({6, 0xA4, 0, 3, 0xA2, 2, 0});
        }
    });
    sim.set_type(4);
    testing::internal::CaptureStdout();
    ASSERT_EQ(CtrlPanelSerialModuleInit(), 0);
    sim.send_type_report();
    ASSERT_TRUE(wait_until([&] { return sim.speed() == B115200; }));
    ASSERT_EQ(PanelFwPushModuleInit(), 0);
    sim.send_payload({1, 0x86});
    const bool done = wait_until([&] {
        std::lock_guard<std::mutex> lock(mu);
        return ended;
    });
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(done);
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(got, image);
    // 130 bytes need chunks of 64, 64 and 2; with the version request, the start and the end that
    // makes at least six frames.
    ASSERT_GE(toDevice.size(), 6u);
    EXPECT_EQ(toDevice[0], (Bytes{4, 0x24, 0, 1, 0x21}));
    EXPECT_EQ(toDevice[1], (Bytes{0x0B, 0x24, 0, 8, 0x22, 0, 0, 0, 0, 0x82, 0, 0}));
    EXPECT_EQ(Bytes(toDevice[2].begin(), toDevice[2].begin() + 9), (Bytes{0x4A, 0x24, 0, 0x47, 0x22, 1, 0, 0, 0x40}));
    EXPECT_EQ(toDevice.back(), (Bytes{5, 0x24, 0, 2, 0x22, 2}));
}
