// The client handle that the session and the publish path share. The MQTT
// task alone creates and destroys the client; every other use borrows it for
// the length of one library call. The lock guards only the handle and the
// count of borrowers: no call into the library is made while it is held.
#pragma once

#include <MQTTAsync.h>

#include <atomic>

// 1 while the client is connected; written by the callbacks and the stop.
extern std::atomic<int> isClientConnected;

// A borrowed client: the client cannot be destroyed while the borrow lives.
// Empty when there is no client.
class MqttClientBorrow {
   public:
    MqttClientBorrow();
    ~MqttClientBorrow();
    MqttClientBorrow(const MqttClientBorrow&) = delete;
    MqttClientBorrow& operator=(const MqttClientBorrow&) = delete;

    MQTTAsync get() const { return client_; }
    explicit operator bool() const { return client_ != nullptr; }

   private:
    MQTTAsync client_;
};

// The MQTT task: client becomes the one borrowed.
void mqtt_client_install(MQTTAsync client);
// The MQTT task: no new borrow gets the client; waits until the running ones
// end and returns the client for destruction (nullptr when none).
MQTTAsync mqtt_client_withdraw();

// "/protocol/device/state/" and the device id.
void mqtt_dev_state_topic(char* buf, size_t size);
