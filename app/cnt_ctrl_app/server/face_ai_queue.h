// Requests to the face-AI task on its queue.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/vos/vos.h"

// Message types of the face-AI task.
enum : uint16_t {
    // A face picture (Base64 text, zero-terminated) from the classroom camera.
    eFACE_AI_MSG_TYPE_FACE_DATA_RCV = 0,
};

// The task's queue; VOS_INVALID_QID until the module has started.
extern std::atomic<tVosQid> CntFaceAiCtrlQid;

// Posts a message to the face-AI task; 0 or -1. Of the face images only the
// newest waits while the task is busy.
int SendMsgToFaceAiMgmt(uint16_t type, const void* data, uint32_t length);
