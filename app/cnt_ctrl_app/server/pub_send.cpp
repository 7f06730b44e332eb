/*
 * Turns a JSON message into text and sends it over the local link, on an MQTT topic or both, with
 * a console trace before each send. pub_send takes ownership of the message and releases it on
 * every path; a message with a credential member goes out unchanged while its trace comes from a
 * second, masked rendering.
 */
#include "app/cnt_ctrl_app/server/pub_send.h"

#include <cstdio>
#include <string>

#include "app/cnt_ctrl_app/server/local_server_link.h"
#include "app/cnt_ctrl_app/server/mqtt_pub.h"
#include "app/cnt_ctrl_app/store/state_identity.h"

namespace {
constexpr int PUB_QOS = 1;
constexpr size_t TOPIC_BUF_LEN = 100;

std::string topic_of(const char* fmt)
{
    char buf[TOPIC_BUF_LEN];
    // snprintf cuts a topic longer than 99 characters rather than overrunning the buffer.
    snprintf(buf, sizeof buf, fmt, central_ctrl_get_dev_id());
    return buf;
}

// Members of published messages that hold a credential.
const char* const kSecretKeys[] = {"passWord", "signPass"};
const char* const kMasked = "********";

// The console trace of a published text: the text and a newline.
void pub_trace(const char* text, size_t len)
{
    std::string line(text, len);
    line += '\n';
    // One stdio call holds the stream's lock for the whole line.
    fwrite(line.data(), 1, line.size(), stdout);
}

// Sends text to each destination, printing shown before each send.
void send_traced(const char* text, size_t len, const char* shown, size_t shownLen, bool toLocal, const char* topic)
{
    if (toLocal) {
        pub_trace(shown, shownLen);
        SendDataToZEMP(text, static_cast<uint32_t>(len));
    }
    if (topic != nullptr) {
        // Traced once per destination, so a message to both appears twice.
        pub_trace(shown, shownLen);
        mqttPubTopic(topic, PUB_QOS, 0, text, static_cast<int>(len));
    }
}
}  // namespace

std::string pub_report_topic()
{
    return topic_of("/tarvo/device/report/%s");
}

std::string pub_iot_topic()
{
    return topic_of("/tarvo/device/report/%s/IotCfg");
}

std::string pub_output_topic()
{
    return topic_of("/iot/output/%s");
}

void pub_send(json_object* msg, bool toLocal, const char* topic)
{
    if (msg == nullptr) return;
    size_t len = 0;
    const char* text = json_object_to_json_string_length(msg, JSON_C_TO_STRING_SPACED, &len);
    if (text == nullptr) {
        json_object_put(msg);
        return;
    }
    // Credentials are sent as they are and printed masked.
    bool secret = false;
    // Looks at top-level members only; a key nested deeper is not found.
    for (const char* key : kSecretKeys) secret = secret || json_object_object_get_ex(msg, key, nullptr);
    if (!secret) {
        send_traced(text, len, text, len, toLocal, topic);
    } else {
        // The text belongs to msg and is overwritten when msg is rendered again, so the real one
        // is copied before masking.
        const std::string wire(text, len);
        for (const char* key : kSecretKeys) {
            // Masks just the keys present, so the trace shows no member the message lacked.
            if (json_object_object_get_ex(msg, key, nullptr)) {
                json_object_object_add(msg, key, json_object_new_string(kMasked));
            }
        }
        size_t shownLen = 0;
        const char* shown = json_object_to_json_string_length(msg, JSON_C_TO_STRING_SPACED, &shownLen);
        if (shown == nullptr) {
            shown = "";
            shownLen = 0;
        }
        send_traced(wire.data(), wire.size(), shown, shownLen, toLocal, topic);
    }
    // Released only after the sends, because in the unmasked case text still points into msg.
    json_object_put(msg);
}

// There is no JSON object to inspect here, so the text is printed exactly as sent, without
// masking.
void pub_send_text(const char* text, size_t len, bool toLocal, const char* topic)
{
    send_traced(text, len, text, len, toLocal, topic);
}
