// Face records shared by the AI server calls, the face sets, the face search
// and the face-AI task.
#pragma once

#include <cstdint>
#include <string>

// The face service kind (advanced setting faceAiType).
typedef enum {
    eFACE_API_TOKEN_TYPE_AI_HUAWEI_CLOUD = 0,
    eFACE_API_TOKEN_TYPE_AI_HUAWEI_GATEWAY = 1,
    eFACE_API_TOKEN_TYPE_AI_FACE_PLUS_PLUS_GATEWAY = 2,
    eFACE_API_TOKEN_TYPE_AI_BAIDU_GATEWAY = 3,
} eFaceApiTokenType;

constexpr unsigned FACE_TEXT_LEN = 128;
constexpr unsigned FACE_MAX_NUM = 3;

// One enrolled face. Texts keep at most 127 characters, zero-terminated.
struct tFaceIdData {
    char faceId[FACE_TEXT_LEN];
    char author[FACE_TEXT_LEN];
    char userId[FACE_TEXT_LEN];
    char schoolName[FACE_TEXT_LEN];
    char faceToken[FACE_TEXT_LEN];
};

// A user's faces.
struct tFaceIdInfo {
    uint32_t faceIdNum;
    char userId[FACE_TEXT_LEN];
    tFaceIdData faceData[FACE_MAX_NUM];
};

// One match of a search.
struct tFaceSearchData {
    tFaceIdData faceData;
    double similarity;
};

struct tFaceSearchResult {
    uint32_t resNum;
    tFaceSearchData resultData[FACE_MAX_NUM];
};

// Copies at most N - 1 characters of src (nullptr: empty) and terminates.
template <unsigned N>
void face_copy_text(char (&dst)[N], const char* src)
{
    size_t n = 0;
    if (src != nullptr) {
        while (n < N - 1 && src[n] != '\0') ++n;
        for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    }
    for (size_t i = n; i < N; ++i) dst[i] = '\0';
}

// A copy of the face service record's texts, taken without holding the store
// across a request. Empty texts where the record is not valid.
struct FaceAiService {
    bool uriValid = false;
    std::string uri, prjId, faceSets, schoolName;
    bool tokenValid = false;
    std::string token;  // the whole header line
    bool akSkValid = false;
    std::string ak, sk;
};
FaceAiService face_ai_service_copy();
