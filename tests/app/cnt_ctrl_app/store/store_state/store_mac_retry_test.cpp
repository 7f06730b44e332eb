// The device id waits for the MAC address, trying again once a second.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "tests/support/temp_board_root.h"

namespace {

TEST(StoreMacRetry, DeviceIdIsDerivedOnceTheAddressAppears)
{
    TempBoardRoot root;
    std::thread late([&root] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        root.write("/sys/class/net/eth0/address", "02:00:00:12:34:56\n");
    });
    uint8_t id[11];
    memset(id, 0, sizeof(id));
    testing::internal::CaptureStdout();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(initDevId(id, sizeof(id)), 0);
    auto waited = std::chrono::steady_clock::now() - start;
    std::string out = testing::internal::GetCapturedStdout();
    late.join();

    EXPECT_STREQ(reinterpret_cast<char*>(id), "2801193046");  // 0x123456
    // Tries about once a second, not in a busy loop.
    size_t tries = 0;
    for (size_t p = out.find("get local Mac ADDR"); p != std::string::npos; p = out.find("get local Mac ADDR", p + 1)) {
        ++tries;
    }
    EXPECT_GE(tries, 2u);
    EXPECT_LE(tries, 4u);
    EXPECT_GE(waited, std::chrono::milliseconds(1500));
    EXPECT_EQ(initDevId(nullptr, 11), -1);
}

}  // namespace
