// LEDs set from several tasks at once while the heartbeat runs and the
// receive side resets counters: every LED command reaches the panel whole.
#include <thread>
#include <vector>

#include "tests/app/cnt_ctrl_app/devices/panel_tx/panel_tx_fixture.h"

TEST_F(PanelTxTest, LedCommandsFromManyTasksStayWhole)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t) {
        ts.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) CntCtrlSetLed(LED_CNT_TRB_CNT + t, static_cast<uint8_t>(i & 1));
        });
    }
    ts.emplace_back([] {
        for (int i = 0; i < 100; ++i) RfDevHbTimerProc();
    });
    ts.emplace_back([] {
        for (int i = 0; i < 100; ++i) Rf_Dev_Timeout_Num[i % 32].store(0);
    });
    std::vector<Bytes> fs;
    std::thread reader([&] { fs = frames(300); });
    for (auto& t : ts) t.join();
    reader.join();
    ASSERT_EQ(fs.size(), static_cast<size_t>(kThreads * kPerThread));
    for (const auto& f : fs) {
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(f[0], 3);
        EXPECT_EQ(f[1], 0x02);
        EXPECT_GE(f[2], 39);
        EXPECT_LE(f[2], 42);
    }
    EXPECT_EQ(CntCtrlGetLed(LED_CNT_TRB_CNT), 1);
}
