/*
 * Queues received messages between the thread that calls MqttInboxPut and one handler task that
 * passes them to procRcvMessage. Each message is a heap copy owned by the queue until the handler
 * deletes it. Two shared counters, raised by the sender and lowered by the handler, bound the
 * number of messages and the payload bytes. MqttInboxInit must run before messages can be
 * accepted.
 */
#include "app/cnt_ctrl_app/server/mqtt_inbox.h"

#include <atomic>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/mqtt_session.h"
#include "lib/sys_services/sys_services.h"
#include "platform/vos/vos.h"

namespace {

// Beyond these, the server is sending faster than the device can act and the
// newest messages are dropped.
constexpr uint32_t kMaxWaiting = 1000;
// The second limit is 8 MiB of payload, so a few very large messages can fill the inbox long
// before 1000 of them wait.
constexpr size_t kMaxWaitingBytes = 8u << 20;
constexpr uint32_t kHandlerStack = 2 * 1024 * 1024;

struct InboxMsg {
    std::string topic;
    std::string payload;
};

std::atomic<tVosQid> gInboxQid{VOS_INVALID_QID};
std::atomic<uint32_t> gWaiting{0};
std::atomic<size_t> gWaitingBytes{0};
tVosTid gHandlerTaskId = 0;

void* mqttHandlerTask(void*)
{
    for (;;) {
        tOdMsg raw = nullptr;
        if (VosRxQueue(gInboxQid.load(), 0, 0, &raw) != eOD_RET_SUCCESS || raw == nullptr) continue;
        auto* msg = static_cast<InboxMsg*>(raw);
        // The payload is a zero-terminated copy of the message's bytes.
        procRcvMessage(msg->topic.c_str(), static_cast<int>(msg->topic.size()), msg->payload.c_str());
        // Lowered only after handling, so the message in hand still counts towards the limits. The
        // size must be read before the delete.
        gWaitingBytes -= msg->payload.size();
        --gWaiting;
        delete msg;
    }
    return nullptr;
}

}  // namespace

int MqttInboxInit()
{
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(kMaxWaiting, 8, &qid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start MQTT inbox queue fail!\n");
        return -1;
    }
    // Set before the task starts, because the task reads it at once.
    gInboxQid = qid;
    if (VosNewTask(mqttHandlerTask, nullptr, eOD_PRIO_HIGH, kHandlerStack, &gHandlerTaskId) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start mqttHandlerTask fail!\n");
        return -1;
    }
    return 0;
}

void MqttInboxPut(const char* topicName, int topicLen, const void* payload, int payloadLen)
{
    if (topicName == nullptr || payloadLen < 0 || (payload == nullptr && payloadLen > 0)) return;
    const size_t len = static_cast<size_t>(payloadLen);
    if (gWaiting.load() >= kMaxWaiting || gWaitingBytes.load() + len > kMaxWaitingBytes) {
        PrintErrorLine("MQTT message of %d bytes dropped: %u messages wait\n", payloadLen, gWaiting.load());
        return;
    }
    auto* msg = new InboxMsg;
    msg->topic = topicLen > 0 ? std::string(topicName, static_cast<size_t>(topicLen)) : std::string(topicName);
    msg->payload.assign(static_cast<const char*>(payload), len);
    // Counted before sending: the handler may finish the message before VosTxQueue returns, and
    // subtracting first would wrap the unsigned counters.
    ++gWaiting;
    gWaitingBytes += len;
    // A failed send leaves the message with this function, which undoes the counts and deletes it.
    if (VosTxQueue(gInboxQid.load(), msg) != eOD_RET_SUCCESS) {
        PrintErrorLine("MQTT message on %s dropped: the inbox is not running\n", msg->topic.c_str());
        gWaitingBytes -= len;
        --gWaiting;
        delete msg;
    }
}
