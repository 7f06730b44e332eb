// Several tasks sending at once through the one send path: every frame
// leaves whole, none is mixed with another's.
#include <thread>

#include "app/cnt_ctrl_app/lan/srv_reports.h"
#include "tests/app/cnt_ctrl_app/lan/lan_net/lan_net_fixture.h"

namespace {

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new LanNetEnv);

TEST(LanSendConcurrency, FramesFromManyTasksArriveWhole)
{
    NetPair& net = *LanNetEnv::pair();
    int rx = net.peer_socket("", 8206);
    ASSERT_GE(rx, 0);
    const int rcvbuf = 4 << 20;
    setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    constexpr int kThreads = 4;
    constexpr int kFrames = 50;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([t] {
            // Each sender's payload is its own byte repeated, a length of its own.
            const Bytes payload(100 + 200 * t, static_cast<uint8_t>(0xA0 + t));
            for (int i = 0; i < kFrames; ++i) {
                SendDataToPeer(net_addr("10.0.0.9"), 8206, 0x4F, payload.data(), payload.size());
                SendPowerOffCmd();
            }
        });
    }
    for (auto& s : senders) s.join();
    int counts[kThreads] = {};
    for (;;) {
        Bytes got = NetPair::recv_from(rx, 500);
        if (got.empty()) break;
        const int t = got.size() > 15 ? got[15] - 0xA0 : -1;
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_EQ(got, peer_frame(0x4F, Bytes(100 + 200 * t, static_cast<uint8_t>(0xA0 + t))));
        ++counts[t];
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(counts[t], kFrames) << "sender " << t;
    close(rx);
}

}  // namespace
