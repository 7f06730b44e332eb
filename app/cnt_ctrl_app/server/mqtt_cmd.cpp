/*
 * Posts requests to the MQTT task's queue as one heap block holding header and payload copy. The
 * start command packs the broker's address and port into six bytes and uses the same path.
 */
#include "app/cnt_ctrl_app/server/mqtt_cmd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cnt_ctrl_app/server/mqtt_session.h"
#include "lib/sys_services/sys_services.h"

std::atomic<tVosQid> MqttReceiverQid{VOS_INVALID_QID};

int SendMsgDataToMqttModule(uint16_t srcType, uint16_t msgType, const void* p_data, uint32_t length)
{
    // A null or over 65535-byte payload is not refused: the message goes out with an empty body.
    if (p_data == nullptr || length > UINT16_MAX) length = 0;
    auto* msg = static_cast<tMqttReceiverMsg*>(calloc(1, sizeof(tMqttReceiverMsg) + length));
    if (msg == nullptr) {
        PrintErrorLine("alloc memory fail!\r");
        return -1;
    }
    msg->msgSrc = srcType;
    msg->msgType = msgType;
    msg->length = static_cast<uint16_t>(length);
    msg->ndResponse = 0;
    if (length > 0) memcpy(msg->data, p_data, length);
    // Loaded once, so the check and the send use the same queue.
    tVosQid qid = MqttReceiverQid.load();
    if (qid == VOS_INVALID_QID || VosTxQueue(qid, msg) != eOD_RET_SUCCESS) {
        PrintErrorLine(qid == VOS_INVALID_QID ? "MQTT QID is not init\n" : "Send message to MQTT module failed\n");
        PrintErrorLine("Send msg fail!\r");
        // Only a failed post frees the block here; after a successful one it must not be touched.
        free(msg);
        return -1;
    }
    return 0;
}

int SendMqttStartCmdToMqttModule(int type, uint32_t serverIp, uint16_t port)
{
    // Most significant byte first: port 1883 (0x075B) ends the data as 07 5B.
    const uint8_t data[6] = {static_cast<uint8_t>(serverIp >> 24), static_cast<uint8_t>(serverIp >> 16),
                             static_cast<uint8_t>(serverIp >> 8),  static_cast<uint8_t>(serverIp),
                             static_cast<uint8_t>(port >> 8),      static_cast<uint8_t>(port)};
    return SendMsgDataToMqttModule(static_cast<uint16_t>(type), eTO_MQTT_MODULE_TYPE_START_MQTT, data, sizeof data);
}
