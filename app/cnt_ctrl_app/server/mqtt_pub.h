// MQTT publishing: the one publish path every publisher uses, and the
// online and offline state reports.
#pragma once

// Publishes messageLen bytes of message on topic. -1 when there is no
// connected client (nothing is sent or queued), else 0.
int mqttPubTopic(const char* topic, int qos, int retainedFlag, const char* message, int messageLen);
// The "DeviceStateReport" online and offline reports.
void PubDevOnlineSt();
void PubDevOfflineSt();
// The offline report's text, also the last will.
const char* MqttOfflineReport();
