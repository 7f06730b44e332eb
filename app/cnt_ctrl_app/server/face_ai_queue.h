// Requests to the face-AI task on its queue.
#pragma once

#include <cstdint>

// Message types of the face-AI task.
enum : uint16_t {
    // A face picture (Base64 text, zero-terminated) from the classroom camera.
    eFACE_AI_MSG_TYPE_FACE_DATA_RCV = 0,
};

// Posts a message to the face-AI task. Not built yet: posts nothing, -1.
int SendMsgToFaceAiMgmt(uint16_t type, const void* data, uint32_t length);
