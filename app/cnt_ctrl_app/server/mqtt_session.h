// The MQTT session with the server's broker: the MQTT task and its queue,
// the client and its callbacks, the subscriptions and the routing of the
// messages received.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/vos/vos.h"

typedef enum : uint16_t {
    eTO_MQTT_MODULE_TYPE_START_MQTT = 0,  // 6 bytes: broker IPv4 and port, most significant first
    eTO_MQTT_MODULE_TYPE_STOP_MQTT = 1,
} eToMqttModuleType;

// A request to the MQTT task: one heap block, freed by the task.
#pragma pack(push, 1)
struct tMqttReceiverMsg {
    uint16_t msgSrc;
    uint16_t msgType;
    uint16_t length;
    uint8_t ndResponse;
    uint8_t data[];
};
#pragma pack(pop)

// The broker's port.
constexpr uint16_t MQTT_BROKER_PORT = 8883;

// The MQTT task's queue; VOS_INVALID_QID until MqttModuleInit.
extern std::atomic<tVosQid> MqttReceiverQid;

// Queues a request with a copy of length bytes of p_data. 0, or -1 after
// printing the error (the request is dropped).
int SendMsgDataToMqttModule(uint16_t srcType, uint16_t msgType, const void* p_data, uint32_t length);

// Run by the MQTT task: ends the session (offline report, disconnect,
// destruction) and forgets the broker. 0.
int stopMqttClient();
// Run by the MQTT task: connects to the broker of a START request.
void procMqttClientStartAction(const uint8_t* dataP, uint16_t dataLen);

// Routes a received message by its topic to the token check, the parser and
// the handler of its kind (the message is parsed once). Run by the MQTT
// handler task (mqtt_inbox.h), one message at a time. 0.
int procRcvMessage(const char* topicName, int topicLen, const char* message);
// Reads the server's "/protocol/server/state" message: 0 and *onstFP (1 for
// "online"), or -1 when it is not JSON or has no "state".
int ParseSrvState(const char* dataP, eOsBool* onstFP);
// Subscribes with QoS 1. -1 when there is no connected client, else 0.
int mqttSubTopic(const char* topic);

// The session as it stands (read without a lock).
eOsBool IsMqttClientConnected();
uint32_t GetMqttBrokerIp();
uint16_t GetMqttBrokerPort();
