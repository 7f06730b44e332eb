/*
 * Carries events from several sources to one control queue as heap-allocated messages. The senders
 * differ mainly in the source tag they stamp; all go through post_copy, which allocates a message,
 * copies the payload in and queues it. Until a valid id is stored in CntrCtrlQid, every send fails
 * with -1.
 */
#include "app/cnt_ctrl_app/store/svc_msg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "lib/sys_services/sys_services.h"

std::atomic<tVosQid> CntrCtrlQid{VOS_INVALID_QID};

tSvcMsg* AllocSvcMsg(uint16_t src, uint16_t type, uint32_t length)
{
    // One zeroed block holds header and payload, so a single free releases both.
    tSvcMsg* msg = static_cast<tSvcMsg*>(calloc(1, sizeof(tSvcMsg) + length));
    if (msg == nullptr) return nullptr;
    msg->msgSrc = src;
    msg->msgType = type;
    msg->length = length;
    msg->ndResponse = 0;
    return msg;
}

void FreeSvcMsg(tSvcMsg* msg)
{
    free(msg);
}

// On -1 the message still belongs to the caller, who must free it.
int SendMsgToCntCtrlMgmr(tSvcMsg* msg)
{
    tVosQid qid = CntrCtrlQid.load();
    if (msg == nullptr || qid == VOS_INVALID_QID) return -1;
    return VosTxQueue(qid, msg) == eOD_RET_SUCCESS ? 0 : -1;
}

namespace {

int post_copy(uint16_t src, uint16_t type, const void* data, uint32_t length)
{
    // A null payload overrides the given length: null with length 8 goes out as a bare header with
    // length 0.
    if (data == nullptr) length = 0;
    tSvcMsg* msg = AllocSvcMsg(src, type, length);
    if (msg == nullptr) {
        PrintErrorLine("alloc memory fail!\r");
        return -1;
    }
    if (length > 0) memcpy(msg->data, data, length);
    if (SendMsgToCntCtrlMgmr(msg) != 0) {
        PrintErrorLine("Send msg fail!\r");
        // Freed only on failure; once queued, the message must not be touched here.
        FreeSvcMsg(msg);
        return -1;
    }
    return 0;
}

}  // namespace

int SendIcDataToMgrCtrl(uint16_t type, const void* data, uint32_t length)
{
    return post_copy(eMSG_SRC_TYPE_IC_READER, type, data, length);
}

int SendNfcDetectDataToMgrCtrl(uint16_t src, uint16_t type, const void* data, uint32_t length)
{
    return post_copy(src, type, data, length);
}

int SendBntMsg(uint16_t type, const void* data, uint32_t length)
{
    return post_copy(eMSG_SRC_TYPE_KEY, type, data, length);
}

int SendGpioMsg(uint16_t type)
{
    return post_copy(eMSG_SRC_TYPE_GPIO, type, nullptr, 0);
}

int SendPwrReportMsg(uint16_t type, uint32_t value)
{
    tSvcCountMsg rec{};
    rec.value.set(value);
    // The record may live on the stack because post_copy copies it before returning.
    return post_copy(eMSG_SRC_TYPE_GPIO, type, &rec, sizeof rec);
}

int SendCtrlMsg(uint16_t type, const void* data, uint32_t length)
{
    return post_copy(eMSG_SRC_TYPE_NET, type, data, length);
}

int SendBrdGinMsg(uint16_t type, const void* data, uint32_t length)
{
    return post_copy(eMSG_SRC_TYPE_BRD, type, data, length);
}

int sendMsgToMgmt(uint16_t type, const void* data, uint32_t length)
{
    return post_copy(eMSG_SRC_TYPE_MQTT, type, data, length);
}

int sendMsgToMgmr(uint16_t type, uint16_t src, const void* data, uint32_t length)
{
    // Type comes before src in this signature, the reverse of post_copy; both are uint16_t, so the
    // compiler won't catch a swap.
    return post_copy(src, type, data, length);
}

int SendMsgToMainCtrlMgmt(uint16_t type, const void* data, uint32_t length)
{
    return post_copy(eMSG_SRC_TYPE_REC_DEV, type, data, length);
}
