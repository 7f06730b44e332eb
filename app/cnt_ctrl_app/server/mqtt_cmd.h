// Requests to the MQTT task.
#pragma once

#include <cstdint>

// Asks the MQTT task to connect to the broker at serverIp (host order, first
// octet on top) and port. 0 when queued, -1 otherwise.
int SendMqttStartCmdToMqttModule(int type, uint32_t serverIp, uint16_t port);
