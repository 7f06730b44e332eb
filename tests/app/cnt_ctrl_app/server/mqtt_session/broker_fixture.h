// A mosquitto broker for one test run and a small MQTT client for the test's
// own subscriptions. The broker listens on 127.0.0.1:8883 (the device's
// port) and 127.0.0.1:1883 (the test's clients), both with the password file.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

extern const char kBrokerUser[];
extern const char kBrokerPassword[];

class Broker {
   public:
    explicit Broker(std::string dir) : dir_(std::move(dir)) {}
    ~Broker() { stop(); }
    // Starts the broker and waits until its test port takes connections.
    bool start();
    // Kills the broker at once.
    void stop();

   private:
    std::string dir_;
    pid_t pid_ = -1;
};

// Publishes one message with mosquitto_pub on the test port (QoS 1).
bool publish(const std::string& topic, const std::string& payload);

// True when a TCP connection to 127.0.0.1:port succeeds.
bool port_open(int port);

// A subscriber on the test port that collects every message it receives.
class TestSubscriber {
   public:
    TestSubscriber();
    ~TestSubscriber();
    bool connect(const std::string& clientId);
    bool subscribe(const std::string& topic);
    // Queues a QoS 1 publication without waiting for it: false when the
    // library refuses it.
    bool send(const std::string& topic, const std::string& payload);
    // Waits for the next message on topic (others are dropped); its payload,
    // or "" on time-out (*got false).
    std::string next(const std::string& topic, int timeoutMs, bool* got);
    // Waits for the next message on any topic: false on time-out.
    bool next_any(int timeoutMs, std::string* topic, std::string* payload);

    // Library callbacks.
    void on_message(const std::string& topic, const std::string& payload);
    void on_result(bool ok);

   private:
    bool wait_result(int timeoutMs);
    void* client_ = nullptr;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::pair<std::string, std::string>> messages_;
    int result_ = -1;
};
