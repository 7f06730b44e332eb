// Real time: the stand's receive loop on the simulated board's USB socket
// against the stand simulator: a request cut in two transfers, a silent
// stand, an unplug and replug, and a stand whose transfers all fail.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/cnt_ctrl_app/devices/charge_stub_link.h"
#include "app/cnt_ctrl_app/devices/charge_stub_usb.h"
#include "app/cnt_ctrl_app/devices/panel_rx.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "tests/sim/charge_stub/charge_stub_sim.h"
#include "tests/sim/panel/panel_sim.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;

bool present()
{
    return sys_state_get_charge_stub_exist_flag() == eOS_TRUE;
}

double seconds_since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

TEST(ChargeStubSim, RequestSilenceUnplugAndFailingTransfers)
{
    TempBoardRoot root;
    root.write("/run/.keep", "");
    ChargeStubUseLink(nullptr);  // the board's link: the socket under this root
    SetParseUsbChnnlDataCbFunc(ParseChargeStubChanelMsg);
    SetDevMsgProcCallBack(process_msg);
    cnt_5g_mic_cfg eq{};
    save_sys_5g_mic_cfg(&eq);

    ChargeStubSim sim(root.at("/run/chargestub.sock"));
    ASSERT_TRUE(sim.plug());
    std::atomic<bool> stop{false};
    std::thread task([&] {
        while (!stop) LibusbBulkRecStep();
    });

    ASSERT_TRUE(wait_until([] { return present(); }));
    ASSERT_TRUE(wait_until([&] { return sim.connected(); }));
    // 7E 03 8D | 01 00 7E: exactly one equaliser frame back.
    ASSERT_TRUE(sim.send({0x7E, 0x03, 0x8D}));
    ASSERT_TRUE(sim.send({0x01, 0x00, 0x7E}));
    ASSERT_TRUE(sim.wait_packets(1, 30000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // time itself: no second answer
    ASSERT_EQ(sim.packets().size(), 1u);
    EXPECT_EQ(PanelSim::hex(sim.packets()[0]), "7E 09 50 01 01 01 02 03 E8 00 07 7E");
    SendKeepAliveToChargeStub(1);
    ASSERT_TRUE(sim.wait_packets(2, 30000));
    EXPECT_EQ(sim.packets()[1].size(), 37u);

    // Silent: three 1 s time-outs, closed (presence cleared), opened again.
    int opens = sim.opens();
    sim.set_silent(true);
    auto t0 = Clock::now();
    ASSERT_TRUE(wait_until([] { return !present(); }));
    double closedAfter = seconds_since(t0);
    ASSERT_TRUE(wait_until([&] { return sim.opens() > opens && present(); }));
    printf("silent stand: closed after %.1f s, reopened after %.1f s\n", closedAfter, seconds_since(t0));
    EXPECT_GE(closedAfter, 2.0);  // three 1 s read time-outs at the least
    sim.set_silent(false);

    // Unplugged: presence cleared at once (every transfer fails), replugged:
    // opened within the 3 s detection period.
    sim.unplug();
    t0 = Clock::now();
    ASSERT_TRUE(wait_until([] { return !present(); }));
    printf("unplugged: presence cleared after %.1f s\n", seconds_since(t0));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    opens = sim.opens();
    ASSERT_TRUE(sim.plug());
    t0 = Clock::now();
    ASSERT_TRUE(wait_until([&] { return sim.opens() > opens && present(); }));
    printf("replugged: reopened after %.1f s\n", seconds_since(t0));

    // Every transfer fails at once: about one open a second, not a busy loop.
    sim.set_fail(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    opens = sim.opens();
    t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(4));  // time itself is the subject
    int n = sim.opens() - opens;
    printf("failing transfers: %d opens in %.1f s\n", n, seconds_since(t0));
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 6);

    stop = true;
    sim.set_fail(false);
    sim.unplug();
    task.join();
    ChargeStubUseLink(nullptr);
}

}  // namespace
