// Requests to the MQTT task.
#pragma once

#include <cstdint>

// Asks the MQTT task to start a session to a broker. Not built yet: does
// nothing, -1.
int SendMqttStartCmdToMqttModule(int type, uint32_t serverIp, uint16_t port);
