// The controller under load from the server: a hundred signed "GetStatus" a
// second while the room is powered on and off every second, so that the
// answers and the manager's own state reports are published at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/e2e/mqtt/controller_room.h"

namespace {

using MqttLoad = ControllerRoom;

constexpr int kRatePerSecond = 100;
constexpr int kSeconds = 30;

// The full form of the device state, as a GetStatus answer carries it.
bool full_state(const std::string& topic, const std::string& payload)
{
    return topic == kReportTopic && payload.find("\"DevStatusUpdate\"") != std::string::npos &&
           payload.find("\"elecClockStateList\"") != std::string::npos;
}

}  // namespace

TEST_F(MqttLoad, EveryGetStatusIsAnsweredWhileTheRoomIsPoweredOnAndOff)
{
    ASSERT_TRUE(wait_status(nullptr));
    settle();
    TestSubscriber server;
    ASSERT_TRUE(server.connect("server"));

    const std::string getStatus = command("GetStatus", token(kCtrlTopic));
    const std::string power[2] = {command("DeviceStateCtrl", token(kCtrlTopic), "3", R"("state":0)"),
                                  command("DeviceStateCtrl", token(kCtrlTopic), "3", R"("state":1)")};
    long answers = 0;
    auto take = [&](int waitMs) {
        std::string t;
        std::string p;
        bool any = false;
        while (observer_->next_any(waitMs, &t, &p)) {
            any = true;
            if (full_state(t, p)) ++answers;
            waitMs = 0;
        }
        return any;
    };

    long sent = 0;
    const auto start = Clock::now();
    const auto step = std::chrono::microseconds(1000000 / kRatePerSecond);
    for (int i = 0; i < kRatePerSecond * kSeconds; ++i) {
        // The pace of the load, not a wait for the controller.
        std::this_thread::sleep_until(start + i * step);
        if (i % kRatePerSecond == 0) {
            ASSERT_TRUE(server.send(kCtrlTopic, power[(i / kRatePerSecond + 1) % 2]));
        }
        ASSERT_TRUE(server.send(kCtrlTopic, getStatus));
        ++sent;
        take(0);
    }
    // Answers still on their way: each one answers a request; the manager's
    // own full reports may come on top.
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (answers < sent && Clock::now() < until) take(1000);
    printf("GetStatus sent %ld, full states heard %ld\n", sent, answers);
    EXPECT_GE(answers, sent);

    // Room control still runs: a GetConfig is answered at once.
    settle();
    ASSERT_TRUE(server.send(kCtrlTopic, command("GetConfig", token(kCtrlTopic), "3", R"("configType":0)")));
    EXPECT_TRUE(wait_for(kReportTopic, "Config", 2000)) << "no Config within 2 s after the load";

    EXPECT_EQ(root_.read("/broker.log").find("exceeded timeout"), std::string::npos) << root_.read("/broker.log");
    // Under ThreadSanitizer, the controller's threads met no race.
    EXPECT_EQ(root_.read("/controller.out").find("WARNING: ThreadSanitizer"), std::string::npos);
}

int main(int argc, char** argv)
{
    if (!enter_room_namespace()) return 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
