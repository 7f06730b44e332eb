// Requests to the face-AI task on its queue.
#pragma once

#include <cstdint>

// Posts a message to the face-AI task. Not built yet: posts nothing, -1.
int SendMsgToFaceAiMgmt(uint16_t type, const void* data, uint32_t length);
