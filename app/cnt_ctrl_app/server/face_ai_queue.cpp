/*
 * Passes messages to the face task, with images kept apart from the rest. Ordinary messages are
 * copied and queued one by one, while an image goes into a single slot where a newer one replaces
 * it. One empty message announces the slot, so a burst of images takes up only one queue place.
 */
#include "app/cnt_ctrl_app/server/face_ai_queue.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/server/face_ai_task.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

std::atomic<tVosQid> CntFaceAiCtrlQid{VOS_INVALID_QID};

namespace {

// The newest face image not yet taken by the task; one message on the queue
// stands for it.
std::mutex g_imageMutex;
char* g_image = nullptr;
uint32_t g_imageLen = 0;
uint64_t g_imageAtMs = 0;
bool g_imagePosted = false;

int post(uint16_t type, const void* data, uint32_t length)
{
    tSvcMsg* msg = AllocSvcMsg(0, type, length);
    if (msg == nullptr) {
        PrintErrorLine("alloc memory fail!\r\n");
        return -1;
    }
    if (length > 0) memcpy(msg->data, data, length);
    // Once queued, the message belongs to the receiver; it is freed here only if sending fails.
    if (VosTxQueue(CntFaceAiCtrlQid.load(), msg) != eOD_RET_SUCCESS) {
        PrintErrorLine("Send msg fail!\r\n");
        FreeSvcMsg(msg);
        return -1;
    }
    return 0;
}

}  // namespace

int SendMsgToFaceAiMgmt(uint16_t type, const void* data, uint32_t length)
{
    if (CntFaceAiCtrlQid == VOS_INVALID_QID) return -1;
    if (length > 0 && data == nullptr) return -1;
    if (type != eFACE_AI_MSG_TYPE_FACE_DATA_RCV) return post(type, data, length);
    const char* text = static_cast<const char*>(data);
    if (length == 0 || text[length - 1] != '\0') {
        PrintErrorLine("face image without its ending zero, dropped\n");
        return -1;
    }
    char* copy = static_cast<char*>(malloc(length));
    if (copy == nullptr) {
        PrintErrorLine("alloc memory fail!\r\n");
        return -1;
    }
    memcpy(copy, text, length);
    std::lock_guard<std::mutex> lock(g_imageMutex);
    free(g_image);
    g_image = copy;
    g_imageLen = length;
    g_imageAtMs = sys_clock().mono_ms();
    if (g_imagePosted) return 0;
    // Posted under the lock, so the task cannot take the image before g_imagePosted is set. If
    // posting fails, the image stays and the next one tries again.
    if (post(type, nullptr, 0) != 0) return -1;
    g_imagePosted = true;
    return 0;
}

// Hands the image to the caller, who frees it. Null means the slot was empty.
char* FaceAiTakeWaitingImage(uint32_t* length, uint64_t* waitedMs)
{
    std::lock_guard<std::mutex> lock(g_imageMutex);
    g_imagePosted = false;
    char* image = g_image;
    g_image = nullptr;
    *length = g_imageLen;
    *waitedMs = image != nullptr ? sys_clock().mono_ms() - g_imageAtMs : 0;
    return image;
}
