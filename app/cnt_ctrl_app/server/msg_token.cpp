/*
 * Decides whether a server command carries a valid token by recomputing the digest from the topic
 * and the message's own "ts" and comparing it with the token sent. The text entry point parses and
 * hands over to the object one, and a missing member, another "ver" or a failed digest leaves the
 * answer 0.
 */
#include "app/cnt_ctrl_app/server/msg_token.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/json_read.h"
#include "app/cnt_ctrl_app/server/mqtt_ctrl_msg.h"
#include "lib/md5sum/tarvo_md5sum.h"

namespace {

constexpr size_t kTokenLen = 32;

// Compares the expected lower-case digest with a token ignoring letter case,
// in time that does not depend on where they differ.
bool token_equal(const char* expected, const char* token)
{
    if (strlen(token) != kTokenLen) return false;
    unsigned diff = 0;
    for (size_t i = 0; i < kTokenLen; ++i) {
        // OR keeps any difference found so far: 'a' against 'b' leaves 3, and later equal pairs
        // cannot clear it.
        diff |= static_cast<unsigned>(static_cast<unsigned char>(expected[i]) ^
                                      static_cast<unsigned char>(tolower(static_cast<unsigned char>(token[i]))));
    }
    return diff == 0;
}

}  // namespace

int AssertMsgToken(const char* topic, const char* message)
{
    if (topic == nullptr || message == nullptr) return 0;
    return json_with_parsed_text(message, [&](json_object* obj) { return AssertMsgTokenObj(topic, obj); });
}

int AssertMsgTokenObj(const char* topic, json_object* obj)
{
    if (topic == nullptr || obj == nullptr) return 0;
    int ok = 0;
    json_object* ts = json_key(obj, "ts");
    json_object* token = json_key(obj, "token");
    json_object* ver = json_key(obj, "ver");
    if (ts != nullptr && token != nullptr && ver != nullptr && json_int(ver) == eTARVO_PROTOCOL_VER_3) {
        char tsText[128];
        // The digest takes text, so the number is written in plain decimal first.
        snprintf(tsText, sizeof tsText, "%" PRId64, json_int(ts));
        char expected[kTokenLen + 1];
        if (getTarvoStrMd5Sum(topic, tsText, expected, sizeof expected) == 0) {
            ok = token_equal(expected, json_object_get_string(token)) ? 1 : 0;
        }
    }
    return ok;
}
