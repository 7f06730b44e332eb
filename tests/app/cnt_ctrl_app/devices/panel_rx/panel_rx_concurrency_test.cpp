// The panel receive task and the charging-stand task dispatch at the same
// time while the timer task runs the key timer.
#include <thread>

#include "tests/app/cnt_ctrl_app/devices/panel_rx/panel_rx_fixture.h"

namespace {

TEST_F(PanelRxTest, TwoReceiversAndTheTimerTaskAtOnce)
{
    std::atomic<bool> stop{false};
    std::thread timer([&] {
        while (!stop) {
            key_test_now() += 50;
            os_timer_pass();
        }
    });
    auto receiver = [](uint8_t key) {
        for (int i = 0; i < 2000; ++i) {
            const Bytes press{0x03, 0x81, key, 0x01};
            const Bytes release{0x03, 0x81, key, 0x00};
            const Bytes type{0x02, 0x80, static_cast<uint8_t>(1 + i % 4)};
            const Bytes rf{0x0E, 0xA0, 0x04, 0x0C, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
            process_msg(press.data(), (uint32_t)press.size());
            process_msg(type.data(), (uint32_t)type.size());
            process_msg(rf.data(), (uint32_t)rf.size());
            process_msg(release.data(), (uint32_t)release.size());
        }
    };
    std::thread panel(receiver, 7);  // volume up: the repeat timer
    std::thread stand(receiver, 3);  // power: the hold timer
    panel.join();
    stand.join();
    stop = true;
    timer.join();
    PanelKeysReset();
    EXPECT_EQ(0, PanelCurrentKey());
    EXPECT_FALSE(posted().empty());
    upgrade_posted();
}

}  // namespace
