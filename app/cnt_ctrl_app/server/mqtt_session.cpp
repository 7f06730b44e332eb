/*
 * Runs the broker connection and routes what arrives over it. Start and stop commands come through
 * MqttReceiverQid to mqttProcTask, which creates, connects and destroys the client, while the
 * library's callbacks keep the connection flag and report the device offline. Received messages
 * pass from msgarrvd through the inbox to procRcvMessage, which handles the server state itself
 * and gives the other known topics to a JSON parser after a token check. MqttModuleInit must run
 * first, since it creates the queues and tasks.
 */
#include "app/cnt_ctrl_app/server/mqtt_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/cnt_server.h"
#include "app/cnt_ctrl_app/server/json_read.h"
#include "app/cnt_ctrl_app/server/mqtt_client.h"
#include "app/cnt_ctrl_app/server/mqtt_cmd.h"
#include "app/cnt_ctrl_app/server/mqtt_inbox.h"
#include "app/cnt_ctrl_app/server/mqtt_pub.h"
#include "app/cnt_ctrl_app/server/msg_token.h"
#include "app/cnt_ctrl_app/server/srv_json_kinds.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// The MQTT task's own handle of the client it created (mqtt_client.h lends it
// to the others).
MQTTAsync gMqttClient = nullptr;

// How long stopMqttClient waits for the broker to confirm the disconnection.
constexpr uint32_t kDisconnectWaitMs = 3000;
// Larger payloads are dropped.
constexpr int kMaxPayloadLen = 1 << 20;

// Atomic because the getters at the end may be called from other tasks. An address of 0 means that
// no broker is set.
std::atomic<uint32_t> gBrokerIp{0};
std::atomic<uint16_t> gBrokerPort{MQTT_BROKER_PORT};
std::atomic<int> gDeliveredtoken{0};
// Set by the disconnect callbacks and polled by stopMqttClient, which waits for it on another
// thread.
std::atomic<int> gDisconnectDone{0};
tVosTid MqttTaskId;

// The subscription topics are filled once by build_topics, before the MQTT task takes its first
// command, so they are ready before any client connects.
char gDevCtrlTopic[128];
char gDevCommCfgTopic[128];
char gDevSpecCfgTopic[128];
char gSrvStTopic[128];
char gDevCommCmdTopic[128];

// Connection texts that the library may still read after the connect call.
std::string gUser;
std::string gPassword;
char gWillTopic[128];

const char kSrvStTopic[] = "/protocol/server/state";
const char kCtrlPrefix[] = "/tarvo/device/control";
const char kCommCfgPrefix[] = "/tarvo/device/common/config";
const char kSpecCfgPrefix[] = "/tarvo/device/config";
const char kCommCmdPrefix[] = "/tarvo/device/common/command";

// The token-checked topics, by prefix, and the kind of message each carries;
// the first match wins.
struct TokenRoute {
    const char* prefix;
    eSrvJsonKind kind;
};
const TokenRoute kTokenRoutes[] = {
    {kCtrlPrefix, eSRV_JSON_KIND_CTRL},
    {kCommCfgPrefix, eSRV_JSON_KIND_COMM_CFG},
    {kSpecCfgPrefix, eSRV_JSON_KIND_DEV_CFG},
    {kCommCmdPrefix, eSRV_JSON_KIND_COMM_CMD},
};

bool starts_with(const std::string& s, const char* prefix)
{
    // compare looks at no more than the prefix's length, and a topic shorter than the prefix
    // compares as different.
    return s.compare(0, strlen(prefix), prefix) == 0;
}

// The control and device configuration topics contain the device id, so the broker delivers only
// this device's; the common ones are shared. A trailing "/#" matches the level before it and
// everything below.
void build_topics()
{
    const char* id = central_ctrl_get_dev_id();
    snprintf(gDevCtrlTopic, sizeof gDevCtrlTopic, "/tarvo/device/control/%s/#", id);
    snprintf(gDevCommCfgTopic, sizeof gDevCommCfgTopic, "/tarvo/device/common/config/#");
    snprintf(gDevSpecCfgTopic, sizeof gDevSpecCfgTopic, "/tarvo/device/config/%s/#", id);
    snprintf(gSrvStTopic, sizeof gSrvStTopic, "%s", kSrvStTopic);
    snprintf(gDevCommCmdTopic, sizeof gDevCommCmdTopic, "/tarvo/device/common/command");
}

void onSubscribe(void*, MQTTAsync_successData*)
{
    printf("Subscribe succeeded\n");
}

void onSubscribeFailure(void*, MQTTAsync_failureData* response)
{
    printf("Subscribe failed, rc %d\n", response != nullptr ? response->code : 0);
}

// A result of 0 means the request was attempted, not that the broker accepted it; that is reported
// later by onSubscribe or onSubscribeFailure.
int sub_topic(MQTTAsync client, const char* topic)
{
    if (client == nullptr || isClientConnected.load() != 1) return -1;
    MQTTAsync_responseOptions opts = MQTTAsync_responseOptions_initializer;
    opts.onSuccess = onSubscribe;
    opts.onFailure = onSubscribeFailure;
    opts.context = client;
    opts.token = ++gDeliveredtoken;
    int rc = MQTTAsync_subscribe(client, topic, 1, &opts);
    if (rc != MQTTASYNC_SUCCESS) {
        PrintErrorLine("Failed to start subscribe, return code %d\n", rc);
    }
    return 0;
}

// Runs on the library's thread: it subscribes through the handle it was given.
void onConnect(void* context, MQTTAsync_successData*)
{
    printf("Successful connection\n");
    // Must be set before subscribing, because sub_topic refuses to work while the flag is not 1.
    isClientConnected = 1;
    MQTTAsync client = context;
    sub_topic(client, gDevCtrlTopic);
    sub_topic(client, gDevCommCfgTopic);
    sub_topic(client, gDevSpecCfgTopic);
    sub_topic(client, gSrvStTopic);
    sub_topic(client, gDevCommCmdTopic);
}

// The first connection and every automatic reconnection.
void onConnected(void* context, char*)
{
    // The connection uses clean sessions, so the broker forgets the subscriptions when the link
    // drops. Subscribing again here is what makes messages arrive after an automatic reconnection.
    onConnect(context, nullptr);
}

void onConnectFailure(void*, MQTTAsync_failureData* response)
{
    printf("Connect failed, rc %d\n", response != nullptr ? response->code : 0);
    isClientConnected = 0;
}

void onDisconnect(void*, MQTTAsync_successData*)
{
    printf("Successful disconnection\n");
    isClientConnected = 0;
    SetDevOnLineFlag(eOS_FALSE);
    sendMsgToMgmt(eSVC_MSG_TYPE_SYS_OFFLINE, nullptr, 0);
    // Set last, so that stopMqttClient goes on only after the offline state has been recorded and
    // the manager told.
    gDisconnectDone = 1;
}

void onDisconnectFailure(void*, MQTTAsync_failureData* response)
{
    PrintErrorLine("Disconnect failed, rc %d\n", response != nullptr ? response->code : 0);
    // A failure also ends the wait in stopMqttClient, which would otherwise run to its time limit.
    gDisconnectDone = 1;
}

void connlost(void*, char* cause)
{
    printf("\nConnection lost, casuse:%s\n", cause != nullptr ? cause : "");
    printf("Reconnecting\n");
    // The client itself is kept: the library reconnects on its own, and onConnected sets the flag
    // again.
    isClientConnected = 0;
    SetDevOnLineFlag(eOS_FALSE);
    sendMsgToMgmt(eSVC_MSG_TYPE_SYS_OFFLINE, nullptr, 0);
    if (sys_state_get_connect_for_sniffer_flag() == eOS_TRUE) {
        // Cleared before the start command is sent, so each setting of the flag leads to one
        // command.
        sys_state_set_connect_for_sniffer_flag(eOS_FALSE);
        SendMqttStartCmdToMqttModule(0, sys_state_get_server_ip(), MQTT_BROKER_PORT);
    }
}

// Runs on the library's receive thread: the message is handled on the
// handler task (mqtt_inbox.h), so that nothing here waits.
int msgarrvd(void*, char* topicName, int topicLen, MQTTAsync_message* message)
{
    // A payload of exactly 1 MiB is still accepted.
    if (message->payloadlen < 0 || message->payloadlen > kMaxPayloadLen) {
        PrintErrorLine("MQTT message of %d bytes dropped\n", message->payloadlen);
    } else {
        MqttInboxPut(topicName, topicLen, message->payload, message->payloadlen);
    }
    // The callback owns the message and the topic name and must free both, whether the message was
    // queued or dropped. This is possible right away because the inbox holds its own copies.
    // Returning 1 tells the library that the message is dealt with; 0 would make it deliver the
    // message again.
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topicName);
    return 1;
}

void route_server_state(const char* message)
{
    printf("process server state change\n");
    eOsBool online = eOS_FALSE;
    // A message that cannot be read leaves the online flag as it was, and the manager hears
    // nothing.
    if (ParseSrvState(message, &online) != 0) return;
    SetDevOnLineFlag(online);
    sendMsgToMgmt(online ? eSVC_MSG_TYPE_SYS_ONLINE : eSVC_MSG_TYPE_SYS_OFFLINE, nullptr, 0);
}

// The one task that creates and destroys the client in response to queued commands, so a start and
// a stop from the queue cannot overlap.
void* mqttProcTask(void*)
{
    build_topics();
    for (;;) {
        tOdMsg raw = nullptr;
        if (VosRxQueue(MqttReceiverQid.load(), 0, 0, &raw) != eOD_RET_SUCCESS || raw == nullptr) {
            PrintErrorLine("error at msgRet != VOS_NO_ERR\n");
            continue;
        }
        auto* msg = static_cast<tMqttReceiverMsg*>(raw);
        if (msg->msgType == eTO_MQTT_MODULE_TYPE_START_MQTT) {
            printf("proces eTO_MQTT_MODULE_TYPE_START_MQTT, dataLen:%d\n", msg->length);
            sendMsgToMgmt(eSVC_MSG_TYPE_SYS_OFFLINE, nullptr, 0);
            procMqttClientStartAction(msg->data, msg->length);
        } else if (msg->msgType == eTO_MQTT_MODULE_TYPE_STOP_MQTT) {
            printf("proces eTO_MQTT_MODULE_TYPE_STOP_MQTT\n");
            sendMsgToMgmt(eSVC_MSG_TYPE_SYS_OFFLINE, nullptr, 0);
            stopMqttClient();
        }
        // The start action reads the message's data, so it is released only afterwards. Messages
        // of unknown types are released too.
        free(msg);
    }
    return nullptr;
}

}  // namespace

int MqttModuleInit()
{
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(200, 8, &qid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start MqttReceiverQid fail!\n");
        return -1;
    }
    MqttReceiverQid = qid;
    // The inbox comes before the MQTT task, so a message has somewhere to go as soon as a client
    // can connect.
    if (MqttInboxInit() != 0) return -1;
    if (VosNewTask(mqttProcTask, nullptr, eOD_PRIO_HIGH, 2 * 1024 * 1024, &MqttTaskId) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start mqttProcTask fail!\n");
        return -1;
    }
    return 0;
}

int mqttSubTopic(const char* topic)
{
    // The borrow lasts until the subscribe call has returned, which keeps the client from being
    // destroyed meanwhile. With no client, sub_topic returns -1.
    MqttClientBorrow client;
    return sub_topic(client.get(), topic);
}

// Must not run on the library's callback thread: it waits for onDisconnect or onDisconnectFailure,
// which could not be called while that thread is held here.
int stopMqttClient()
{
    if (isClientConnected.load() == 1) {
        // A broker discards the last will on a normal disconnection, so the offline report has to
        // be published explicitly, and while the connection is still up.
        PubDevOfflineSt();
        VosSleep(1000);  // time for the report to leave
    }
    MQTTAsync client = gMqttClient;
    if (client != nullptr) {
        // Reset before the disconnect starts, since the callback may run before
        // MQTTAsync_disconnect returns.
        gDisconnectDone = 0;
        MQTTAsync_disconnectOptions opts = MQTTAsync_disconnectOptions_initializer;
        opts.timeout = 0;
        opts.onSuccess = onDisconnect;
        opts.onFailure = onDisconnectFailure;
        opts.context = client;
        int rc = MQTTAsync_disconnect(client, &opts);
        if (rc != MQTTASYNC_SUCCESS) {
            PrintErrorLine("Failed to start disconnect, return code %d\n", rc);
        } else {
            // Polls every 10 ms, at most 300 times for the 3000 ms limit, and then goes on even
            // without an answer.
            for (uint32_t waited = 0; gDisconnectDone.load() == 0 && waited < kDisconnectWaitMs; waited += 10) {
                VosSleep(10);
            }
        }
        // Also covers a disconnect that failed or timed out, so that publishers give up before the
        // client is taken away.
        isClientConnected = 0;
        // No publisher holds the client once it is withdrawn.
        MQTTAsync withdrawn = mqtt_client_withdraw();
        MQTTAsync_destroy(&withdrawn);
        gMqttClient = nullptr;
    }
    // Cleared so that a later start with the same address is not taken for the running connection.
    gBrokerIp = 0;
    gBrokerPort = 0;
    return 0;
}

// The data holds four address bytes and two port bytes, both with the highest first. Bytes 1, 2,
// 3, 4, 0x07, 0x5B give the address 0x01020304 and port 0x075B = 1883. Fewer than six bytes are
// ignored.
void procMqttClientStartAction(const uint8_t* dataP, uint16_t dataLen)
{
    if (dataP == nullptr || dataLen < 6) return;
    uint32_t ip = (uint32_t{dataP[0]} << 24) | (uint32_t{dataP[1]} << 16) | (uint32_t{dataP[2]} << 8) | dataP[3];
    uint16_t port = static_cast<uint16_t>((dataP[4] << 8) | dataP[5]);
    // A repeated start for the current broker leaves the running connection alone. A change of
    // address or port goes on and replaces the client.
    if (ip == gBrokerIp.load() && port == gBrokerPort.load()) return;
    // No broker lives at the unspecified or the broadcast address.
    if (ip == 0 || ip == 0xFFFFFFFFu) return;
    if (gMqttClient != nullptr) stopMqttClient();

    // Read anew for every new client. If either text is missing no client is created; a previous
    // one has already been stopped by then.
    if (secret_get("mqtt_user", &gUser) != 0 || secret_get("mqtt_password", &gPassword) != 0) {
        PrintErrorLine("mqtt_user or mqtt_password is missing in the secrets file\n");
        return;
    }
    gBrokerIp = ip;
    gBrokerPort = port;

    char uri[64];
    snprintf(uri, sizeof uri, "tcp://%u.%u.%u.%u:%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF, port);
    printf("brokerUrl:%s\n", uri);
    MQTTAsync client = nullptr;
    int rc = MQTTAsync_create(&client, uri, central_ctrl_get_dev_id(), MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    if (rc != MQTTASYNC_SUCCESS) {
        PrintErrorLine("Failed to create client, return code %d\n", rc);
        // Forget the broker again, so that the same start command can be tried once more.
        gBrokerIp = 0;
        gBrokerPort = 0;
        return;
    }
    // The callbacks have to be in place before connecting, so that no event or message is missed.
    // The client is passed as the context, which is how onConnected knows where to subscribe.
    MQTTAsync_setCallbacks(client, client, connlost, msgarrvd, nullptr);
    MQTTAsync_setConnected(client, client, onConnected);
    gMqttClient = client;
    // From here on other tasks can borrow the client, but they publish nothing until the
    // connection flag is 1.
    mqtt_client_install(client);

    mqtt_dev_state_topic(gWillTopic, sizeof gWillTopic);
    MQTTAsync_willOptions will = MQTTAsync_willOptions_initializer;
    // The broker publishes this report on the device's state topic if the connection breaks
    // without a proper disconnect.
    will.topicName = gWillTopic;
    will.message = MqttOfflineReport();
    will.qos = 1;
    will.retained = 0;

    MQTTAsync_connectOptions opts = MQTTAsync_connectOptions_initializer;
    opts.keepAliveInterval = 15;
    opts.cleansession = 1;
    opts.connectTimeout = 15;
    // The library retries a lost connection by itself, waiting between 5 and 30 seconds from one
    // attempt to the next.
    opts.automaticReconnect = 1;
    opts.minRetryInterval = 5;
    opts.maxRetryInterval = 30;
    opts.username = gUser.c_str();
    opts.password = gPassword.c_str();
    opts.will = &will;
    opts.onSuccess = onConnect;
    opts.onFailure = onConnectFailure;
    opts.context = client;
    // Returns before the connection is made; the outcome arrives in onConnect or onConnectFailure.
    rc = MQTTAsync_connect(client, &opts);
    if (rc != MQTTASYNC_SUCCESS) {
        PrintErrorLine("Failed to start connect, return code %d\n", rc);
    }
}

// Runs on the inbox's handler task. The message must be zero-terminated, because the JSON parser
// gets no length. The result is 0 in every case, also for ignored topics and unreadable text.
int procRcvMessage(const char* topicName, int topicLen, const char* message)
{
    if (topicName == nullptr || message == nullptr) return 0;
    std::string topic = topicLen > 0 ? std::string(topicName, static_cast<size_t>(topicLen)) : std::string(topicName);
    // The server state topic must match in full and is handled before the prefix table.
    if (topic == kSrvStTopic) {
        route_server_state(message);
        return 0;
    }
    const TokenRoute* route = nullptr;
    for (const TokenRoute& r : kTokenRoutes) {
        if (starts_with(topic, r.prefix)) {
            route = &r;
            break;
        }
    }
    if (route == nullptr) return 0;
    // One parse serves the token check and the parser.
    json_object* obj = json_parse_text(message);
    if (obj == nullptr) return 0;
    // The parser runs only when the token check returns 1; otherwise the message is dropped here.
    if (AssertMsgTokenObj(topic.c_str(), obj) == 1) SrvJsonRunKind(route->kind, obj);
    // Releases this function's reference after the parser is done with the object.
    json_object_put(obj);
    return 0;
}

// Returns -1 for unreadable text or a missing "state" and then leaves the output untouched. The
// output pointer may be null.
int ParseSrvState(const char* dataP, eOsBool* onstFP)
{
    json_object* obj = json_parse_text(dataP);
    if (obj == nullptr) return -1;
    json_object* state = json_key(obj, "state");
    if (state == nullptr) {
        PrintErrorLine("get state obj error\n");
        json_object_put(obj);
        return -1;
    }
    // Only the exact string "online" counts; another text, another case or a value that is not a
    // string means offline.
    bool online = json_object_is_type(state, json_type_string) && strcmp(json_object_get_string(state), "online") == 0;
    printf(online ? "server is online\n" : "server is offline\n");
    if (onstFP != nullptr) *onstFP = online ? eOS_TRUE : eOS_FALSE;
    json_object_put(obj);
    return 0;
}

eOsBool IsMqttClientConnected()
{
    return isClientConnected.load() == 1 ? eOS_TRUE : eOS_FALSE;
}

uint32_t GetMqttBrokerIp()
{
    return gBrokerIp.load();
}

// Holds MQTT_BROKER_PORT until the first start or stop, and 0 after a stop.
uint16_t GetMqttBrokerPort()
{
    return gBrokerPort.load();
}
