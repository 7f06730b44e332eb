/*
 * Publishes messages through the shared MQTT client and builds the device's state reports. Each
 * publish borrows the client for the length of the call, so the client cannot be withdrawn and
 * destroyed in the middle of a send. The reports check the connection first and then go through
 * mqttPubTopic, which checks it again because the connection can drop in between.
 */
#include "app/cnt_ctrl_app/server/mqtt_pub.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/mqtt_client.h"
#include "app/cnt_ctrl_app/store/mac_reader.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

const char kOfflineReport[] = "{\"primative\": \"DeviceStateReport\",\"state\":\"offline\"}";

// The MAC address in the kernel's colon form: the first 17 bytes of the
// interface's address file, empty when it cannot be read.
std::string mac_text()
{
    std::string path = board_path("/sys/class/net/" + GetDevNetIfName() + "/address");
    FILE* f = fopen(path.c_str(), "r");
    if (f == nullptr) return "";
    // Room for 17 characters and the zero; the line end is cut off in case the text is shorter.
    char buf[18] = {0};
    size_t n = fread(buf, 1, 17, f);
    fclose(f);
    buf[n] = '\0';
    buf[strcspn(buf, "\r\n")] = '\0';
    return buf;
}

bool client_connected()
{
    MqttClientBorrow client;
    return client && isClientConnected.load() == 1;
}

void pub_dev_state(const char* report)
{
    char topic[128];
    mqtt_dev_state_topic(topic, sizeof topic);
    printf("Send dev state to server, state:%s\n", report);
    mqttPubTopic(topic, 1, 0, report, static_cast<int>(strlen(report)));
}

}  // namespace

void mqtt_dev_state_topic(char* buf, size_t size)
{
    snprintf(buf, size, "/protocol/device/state/%s", central_ctrl_get_dev_id());
}

int mqttPubTopic(const char* topic, int qos, int retainedFlag, const char* message, int messageLen)
{
    if (topic == nullptr || (message == nullptr && messageLen > 0) || messageLen < 0) return -1;
    MqttClientBorrow client;
    if (!client || isClientConnected.load() != 1) return -1;
    MQTTAsync_responseOptions opts = MQTTAsync_responseOptions_initializer;
    opts.context = client.get();
    // Only starts the send; the library completes it later. A refused start is logged, and the
    // result is still 0.
    int rc = MQTTAsync_send(client.get(), topic, messageLen, message, qos, retainedFlag, &opts);
    if (rc != MQTTASYNC_SUCCESS) {
        PrintErrorLine("Failed to start sendMessage, return code %d\n", rc);
    }
    return 0;
}

void PubDevOnlineSt()
{
    if (!client_connected()) return;
    uint32_t ip = sys_state_get_local_ip();
    // Without a local address there is nothing useful to report, so no online report is sent.
    if (ip == 0) return;
    char report[160];
    // The address is held with its first octet on top, so 0x01020304 prints as octets 1, 2, 3, 4.
    snprintf(report, sizeof report,
             "{\"primative\": \"DeviceStateReport\",\"state\":\"online\",\"ip\":\"%u.%u.%u.%u\",\"mac\":\"%s\"}",
             ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF, mac_text().c_str());
    pub_dev_state(report);
}

void PubDevOfflineSt()
{
    if (!client_connected()) return;
    pub_dev_state(kOfflineReport);
}

const char* MqttOfflineReport()
{
    return kOfflineReport;
}
