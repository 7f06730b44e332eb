// Inside of the face-AI task: its state record and its message handler, for
// the task loop and the tests (which drive the handler on their own thread).
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/server/face_ai.h"
#include "app/cnt_ctrl_app/server/face_ai_queue.h"

enum : uint16_t {
    eFACE_AI_MSG_TYPE_RESET_FACE_DATA = 1,
    eFACE_AI_MSG_TYPE_RESET_AI_RESOURCE = 2,
    eFACE_AI_MSG_TYPE_ONE_SECOND_TIMER = 3,
    eFACE_AI_MSG_TYPE_FACE_AUTH_RESULT = 4,
};
constexpr uint32_t FACE_AI_AUTH_MSG_LEN = 32;
constexpr unsigned FACE_AI_USER_ID_LEN = 32;  // 31 characters kept

struct TobeAddFaceInfo {
    char* image64P;
    uint32_t dataLen;
    bool faceValidFlag;
    uint8_t confirmCnt;
    uint16_t timeoutVal;
    tFaceIdData faceData;
};

struct tFaceAiDataInfo {
    tFaceIdInfo curFaceIdMap;
    tFaceIdInfo newFaceIdMap;
    uint32_t curFaceTimeoutVal;
    uint32_t newFaceTimeoutVal;
    uint32_t newFaceConfirmCnt;
    bool curFaceValIdFlag;
    bool curfaceConfirmFlag;
    bool newFaceValIdFlag;
    uint8_t curAuthType;
    bool curAuthValidFlag;
    char curUserId[FACE_AI_USER_ID_LEN];
    char curFaceId[FACE_TEXT_LEN];
    char newFaceId[FACE_TEXT_LEN];
    TobeAddFaceInfo toBeAddFace;
    uint32_t sysCloseIntvfTime;
};

// Handles one message as the task does; data is the message's payload.
void FaceAiProcMsg(uint16_t type, const uint8_t* data, uint32_t length);
// The state record (read it only while the task is idle).
const tFaceAiDataInfo& FaceAiState();
// Back to the start state: zeroed record, no image seen, token renewal 3000.
void FaceAiResetState();

// The image waiting for the task (queue side): takes it, or nullptr. The
// caller frees it with free(); *waitedMs = how long it waited.
char* FaceAiTakeWaitingImage(uint32_t* length, uint64_t* waitedMs);
