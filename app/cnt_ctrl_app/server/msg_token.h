// The token of server commands: a salted digest of "ts" and the topic.
#pragma once

struct json_object;

// 1 when message (a JSON text) carries "ts", "ver" 3 and a "token" that is
// the signing library's digest of the "ts" text and topic (either letter
// case); 0 otherwise. Prints nothing.
int AssertMsgToken(const char* topic, const char* message);
// The same for a message already parsed (null: 0).
int AssertMsgTokenObj(const char* topic, json_object* obj);
