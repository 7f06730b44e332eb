// Messages received from the broker, handed from the library's receive thread
// to the MQTT handler task, which routes and carries them out one at a time
// in arrival order. The receive thread never waits for a handler, so no
// handler (nor the manager it posts to) can hold the library up.
#pragma once

#include <cstdint>

// Creates the inbox queue and starts the handler task. 0, or -1 after
// printing the error.
int MqttInboxInit();
// Copies the topic (topicLen bytes, or up to its zero when topicLen is 0) and
// the payload for the handler task; never waits. A message beyond the
// inbox's limits is dropped with an error line.
void MqttInboxPut(const char* topicName, int topicLen, const void* payload, int payloadLen);
