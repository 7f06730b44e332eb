#include "app/cnt_ctrl_app/server/pub_send.h"

#include <cstdio>

#include "app/cnt_ctrl_app/server/local_server_link.h"
#include "app/cnt_ctrl_app/server/mqtt_pub.h"
#include "app/cnt_ctrl_app/store/state_identity.h"

namespace {
constexpr int PUB_QOS = 1;
constexpr size_t TOPIC_BUF_LEN = 100;

std::string topic_of(const char* fmt)
{
    char buf[TOPIC_BUF_LEN];
    snprintf(buf, sizeof buf, fmt, central_ctrl_get_dev_id());
    return buf;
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
    if (text != nullptr) pub_send_text(text, len, toLocal, topic);
    json_object_put(msg);
}

void pub_send_text(const char* text, size_t len, bool toLocal, const char* topic)
{
    if (toLocal) SendDataToZEMP(text, static_cast<uint32_t>(len));
    if (topic != nullptr) mqttPubTopic(topic, PUB_QOS, 0, text, static_cast<int>(len));
}
