// The controller program with a mosquitto broker on loopback, in a network
// namespace of the test's own: the broker is the fixed server of the network
// settings, and the test's client hears every topic the device publishes on.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/cnt_ctrl_app/server/mqtt_session/broker_fixture.h"
#include "tests/support/temp_board_root.h"

extern const char kDevId[];
extern const std::string kCtrlTopic;
extern const std::string kStateTopic;
extern const std::string kReportTopic;

// The server's token for topic: md5 of the salt, the ts text and the topic,
// lower-case hex.
std::string token(const std::string& topic);
// A command of kind signed with tok; extra ("\"key\":value,...") goes after
// the kind.
std::string command(const std::string& kind, const std::string& tok, const char* ver = "3",
                    const std::string& extra = "");
// The "primative" of a JSON message, "" when it has none.
std::string kind_of(const std::string& payload);

// Enters a network namespace of the process's own with the controller's
// "eth0" (one end of a veth pair, 10.0.0.5/24): false after printing why.
bool enter_room_namespace();

class ControllerRoom : public testing::Test {
   protected:
    using Clock = std::chrono::steady_clock;

    void SetUp() override;
    void TearDown() override;
    // Settings of the room, written before the controller starts.
    virtual void prepare_room() {}
    void kill_controller();
    // The test's client hears every topic the device publishes on.
    bool observe();
    // Waits for a message on topic whose kind is kind (any when empty);
    // the messages before it are dropped.
    bool wait_for(const std::string& topic, const std::string& kind, int timeoutMs, std::string* payload = nullptr);
    // Everything the device publishes within ms.
    std::vector<std::string> heard(int ms);
    // Plays the server coming online until the controller answers with its
    // online report: it is then connected and subscribed.
    bool wait_online(std::string* report);
    // Sends a signed GetStatus until the controller answers with its full
    // state: it is then connected and subscribed.
    bool wait_status(std::string* status);
    // Waits until the device has published nothing for a second.
    void settle();

    TempBoardRoot root_;
    std::string bin_;
    std::unique_ptr<Broker> broker_;
    std::unique_ptr<TestSubscriber> observer_;
    pid_t pid_ = -1;
};
