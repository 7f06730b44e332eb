/*
 * Posts messages to the screen task's queue and keeps at most one message of each timer type
 * outstanding. A flag per timer type goes up before the post, and HuaWeiScreenMsgDone lowers it
 * once the task has handled the message. A timer type not reported as done is therefore not posted
 * again.
 */
#include "app/cnt_ctrl_app/server/huawei_screen_queue.h"

#include <cstring>

#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"

std::atomic<tVosQid> CntHuaWeiScreenCtrlQid{VOS_INVALID_QID};

namespace {

// Timer message types 2..4 queued or running.
std::atomic<bool> g_timerPending[3];

std::atomic<bool>* timer_flag(uint16_t type)
{
    if (type < eHUAWEI_SCREEN_MSG_TYPE_TIMER_CHECK_SLEEP || type > eHUAWEI_SCREEN_MSG_TYPE_TIMER_ACT) return nullptr;
    return &g_timerPending[type - eHUAWEI_SCREEN_MSG_TYPE_TIMER_CHECK_SLEEP];
}

}  // namespace

int SendMsgToHuaWeiScreen(uint16_t type, uint16_t src, const void* data, uint32_t length)
{
    const tVosQid qid = CntHuaWeiScreenCtrlQid.load();
    if (qid == VOS_INVALID_QID) return -1;
    if (length > 0 && data == nullptr) return -1;
    std::atomic<bool>* pending = timer_flag(type);
    // exchange tests and raises the flag in one step, so of two concurrent senders only one goes
    // on to post.
    if (pending != nullptr && pending->exchange(true)) return 0;
    tSvcMsg* msg = AllocSvcMsg(src, type, length);
    if (msg == nullptr) {
        PrintErrorLine("alloc memory fail!\r\n");
        if (pending != nullptr) pending->store(false);
        return -1;
    }
    if (length > 0) memcpy(msg->data, data, length);
    if (VosTxQueue(qid, msg) != eOD_RET_SUCCESS) {
        PrintErrorLine("Send msg fail!\r\n");
        // A failed post leaves the message with the sender.
        FreeSvcMsg(msg);
        if (pending != nullptr) pending->store(false);
        return -1;
    }
    return 0;
}

void HuaWeiScreenMsgDone(uint16_t type)
{
    if (std::atomic<bool>* pending = timer_flag(type)) pending->store(false);
}
