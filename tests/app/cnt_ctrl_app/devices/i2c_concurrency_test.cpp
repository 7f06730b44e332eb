// Transfers from many threads on both buses: each bus lock keeps the device
// address and the transfer of one caller together.
#include <gtest/gtest.h>
#include <thread>

#include "tests/app/cnt_ctrl_app/devices/devices_fixture.h"

// Eight threads run four kinds of transfer, two threads to a kind. The clock chip and the HDMI
// switch share bus 0, the hot-plug switch and the EDIDs share bus 1, so four threads compete for
// each bus.
TEST(I2cBuses, TransfersNeverInterleave)
{
    TempBoardRoot root;
    bring_up_board(root);
    for (int ch = 0; ch < 4; ++ch) sim_board().display_set_edid(ch, std::vector<uint8_t>(256, 0x11));
    // Opens all four channels, so that the EDID reads at 0x50 get an answer.
    ASSERT_EQ(sigma_write_pca9545(0x0F), 0);
    sim_board().clear_logs();

    const int kRounds = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            uint8_t buf[16] = {};
            for (int i = 0; i < kRounds; ++i) {
                int rc = 0;
                switch (t % 4) {
                case 0:
                    rc = sigma_read_rtc(2, buf, 7);
                    break;
                case 1:
                    buf[0] = static_cast<uint8_t>(i);
                    rc = sigma_write_i2c_dev(0x6C, 0x46, buf, 1);
                    break;
                case 2:
                    // Writes the same mask again, so the channels stay open for the EDID reads
                    // running at the same time.
                    rc = sigma_write_pca9545(0x0F);
                    break;
                case 3:
                    rc = sigma_read_i2c1_dev(0x50, 0, buf, 16);
                    break;
                }
                if (rc != 0) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(sim_board().i2c_collisions(0), 0);
    EXPECT_EQ(sim_board().i2c_collisions(1), 0);
    // Every transfer reached the device it was meant for.
    EXPECT_EQ(sim_board().i2c_log(0, kSimAddrRtc).size(), 2u * kRounds);
    // Two threads of 200 rounds make 400 entries per device; a transfer that went to the wrong
    // address would change a count.
    EXPECT_EQ(sim_board().i2c_log(0, kSimAddrEp9442).size(), 2u * kRounds);
    EXPECT_EQ(sim_board().i2c_log(1, kSimAddrPca9545).size(), 2u * kRounds);
    EXPECT_EQ(sim_board().i2c_log(1, kSimAddrEdid).size(), 2u * kRounds);
}
