// The face-AI task: face images to authentication events, enrolment of new
// faces, presence of the face user.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/server/face_ai_types.h"

// The current user's face count.
uint32_t GetCurFaceMapNum();
// The face awaiting enrolment confirmation; -1 when none (or no faceDataP).
int GetTobeAddFaceInfo(tFaceIdData* faceDataP);
