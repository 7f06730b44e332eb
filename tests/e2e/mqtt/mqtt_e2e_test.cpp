// The controller program with a mosquitto broker on loopback, in a network
// namespace of the test's own: the broker is the fixed server of the network
// settings. The online report and the last will, signed and forged commands,
// and a broker restart, as the server sees them.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/e2e/mqtt/controller_room.h"
#include "tests/support/wait_until.h"

namespace {

const char kOnline[] =
    R"({"primative": "DeviceStateReport","state":"online","ip":"10.0.0.5","mac":"02:00:5e:10:00:05"})";
const char kOffline[] = R"({"primative": "DeviceStateReport","state":"offline"})";

using MqttE2e = ControllerRoom;

}  // namespace

TEST_F(MqttE2e, OnlineReportWhenTheServerIsOnlineAndTheWillWhenKilled)
{
    std::string report;
    ASSERT_TRUE(wait_online(&report));
    EXPECT_EQ(report, kOnline);
    kill_controller();
    EXPECT_TRUE(wait_for(kStateTopic, "", kWaitLimit.count(), &report));
    EXPECT_EQ(report, kOffline);
}

TEST_F(MqttE2e, SignedGetStatusIsAnsweredForgedCommandsAreDropped)
{
    // The server has not said it is online: the controller publishes nothing
    // of its own (no online report, no QR-code requests), only its answers.
    std::string status;
    ASSERT_TRUE(wait_status(&status));
    json_object* o = json_tokener_parse(status.c_str());
    ASSERT_NE(o, nullptr);
    json_object* cc = nullptr;
    json_object* v = nullptr;
    EXPECT_TRUE(json_object_object_get_ex(o, "centrolController", &cc) && json_object_is_type(cc, json_type_object));
    EXPECT_TRUE(json_object_object_get_ex(cc, "previewChannel", &v));
    EXPECT_TRUE(json_object_object_get_ex(o, "state", &v) && json_object_get_int(v) == 0) << "the room is off";
    EXPECT_TRUE(json_object_object_get_ex(o, "telnetEnable", &v));
    EXPECT_TRUE(json_object_object_get_ex(o, "elecClockStateList", &v)) << "the full form";
    json_object_put(o);
    settle();

    std::string bad = token(kCtrlTopic);
    bad[5] = bad[5] == '0' ? '1' : '0';
    const std::string otherDevice = "/tarvo/device/control/2800000009/x";
    ASSERT_TRUE(publish(kCtrlTopic, command("GetStatus", bad)));
    ASSERT_TRUE(publish(kCtrlTopic, command("GetStatus", token(kCtrlTopic), "2")));
    ASSERT_TRUE(publish(kCtrlTopic + "y", command("GetStatus", token(kCtrlTopic))));  // signed for another topic
    ASSERT_TRUE(publish(otherDevice, command("GetStatus", token(otherDevice))));      // another device's
    EXPECT_EQ(heard(2000), std::vector<std::string>{});

    // An upper-case token is the same token.
    std::string upper = token(kCtrlTopic);
    for (char& c : upper) c = static_cast<char>(toupper(c));
    ASSERT_TRUE(publish(kCtrlTopic, command("GetStatus", upper)));
    EXPECT_TRUE(wait_for(kReportTopic, "DevStatusUpdate", kWaitLimit.count()));
}

TEST_F(MqttE2e, CommandsAreHandledAgainAfterTheBrokerRestarts)
{
    ASSERT_TRUE(wait_online(nullptr));
    broker_->stop();
    ASSERT_TRUE(broker_->start());
    const auto restarted = Clock::now();
    ASSERT_TRUE(observe());  // the test's own client does not reconnect
    bool handled = false;
    while (!handled && Clock::now() - restarted < std::chrono::seconds(35)) {
        publish(kCtrlTopic, command("GetStatus", token(kCtrlTopic)));
        handled = wait_for(kReportTopic, "DevStatusUpdate", 1000);
    }
    EXPECT_TRUE(handled);
    printf("handled %lld s after the restart\n",
           static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - restarted).count()));
}

int main(int argc, char** argv)
{
    // A network namespace of our own, whatever runs us: the broker's fixed
    // ports and the controller's "eth0" live there.
    if (!enter_room_namespace()) return 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
