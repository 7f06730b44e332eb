// The common send step of the publishers: topics and one message to its
// destinations.
#pragma once

#include <json-c/json.h>

#include <string>

// "/tarvo/device/report/<id>".
std::string pub_report_topic();
// "/tarvo/device/report/<id>/IotCfg".
std::string pub_iot_topic();
// "/iot/output/<id>".
std::string pub_output_topic();

// An open-API client on the local link or a connected MQTT session: someone a
// message to both would reach.
bool PubHasDestination();

// Sends the message's spaced text over the local link (when toLocal) and on
// topic (when not null), printing it as one line before each send, then
// releases it. Nothing for a null message.
void pub_send(json_object* msg, bool toLocal, const char* topic);
// The same for a message already in its spaced text.
void pub_send_text(const char* text, size_t len, bool toLocal, const char* topic);
