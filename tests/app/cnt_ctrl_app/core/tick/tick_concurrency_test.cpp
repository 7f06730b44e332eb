// The tick on the manager task while other tasks feed the records it reads:
// the SSDP responder, the charging-stand link, the local server and the
// store's setters.
#include <atomic>
#include <thread>

#include "tests/app/cnt_ctrl_app/core/tick/tick_fixture.h"

TEST_F(TickTest, TickRunsAlongsideTheTasksThatFeedIt)
{
    tick_set_trace(nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    std::thread feeder([&] {
        aux_dev_info_Typedef d = {};
        snprintf(d.devName, sizeof d.devName, "vx63");
        snprintf(d.version, sizeof d.version, "1.0");
        snprintf(d.platform, sizeof d.platform, "panel");
        for (unsigned i = 0; !stop.load(); ++i) {
            snprintf(d.devId, sizeof d.devId, "28%08u", i % 40);
            set_aux_dev_info(&d);
            cnt_reset_aux_dev_info_times(d.devId);
            reset_mic_stub_timeout_val();
            {
                auto filter = sys_state_get_mic_shake_filter_info();
                filter->micShakeFilterFlag[i % 4] = 1;
                filter->micShakeFilterTimer[i % 4] = 1;
            }
            sys_state_set_screen_state(static_cast<eScrScrollStat>(i % 3));
            if (i % 50 == 0) {
                gLocalServerConnetcCntStateSendFlag = 1;
                connections.fetch_add(1);
            }
            std::this_thread::yield();
        }
    });
    testing::internal::CaptureStdout();
    // At least 3000 ticks, and on until the feeder has connected a few times.
    int ticks = 0;
    while (ticks < 3000 || connections.load() < 5) {
        sys_ctrl_timer_handler();
        ++ticks;
    }
    stop = true;
    feeder.join();
    sys_ctrl_timer_handler();
    std::string out = testing::internal::GetCapturedStdout();

    size_t snapshots = 0;
    for (size_t p = out.find("gLocalServerConnetcCntStateSendFlag."); p != std::string::npos;
         p = out.find("gLocalServerConnetcCntStateSendFlag.", p + 1)) {
        ++snapshots;
    }
    EXPECT_GE(snapshots, 1u);
    EXPECT_LE(snapshots, static_cast<size_t>(connections.load()));
    EXPECT_GE(sys_state_get_sys_time(), static_cast<uint32_t>(ticks + 1));
}
