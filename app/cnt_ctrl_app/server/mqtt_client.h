// The client handle that the session and the publish path share.
#pragma once

#include <MQTTAsync.h>

#include <atomic>
#include <mutex>

// Held around every use of gMqttClient outside the MQTT task and around its
// destruction, never while waiting for the broker.
extern std::mutex gMqttClientLock;
// Written only by the MQTT task, under the lock; nullptr when no session.
extern MQTTAsync gMqttClient;
// 1 while the client is connected; written by the callbacks and the stop.
extern std::atomic<int> isClientConnected;

// "/protocol/device/state/" and the device id.
void mqtt_dev_state_topic(char* buf, size_t size);
