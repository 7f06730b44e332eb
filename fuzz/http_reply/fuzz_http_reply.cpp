// Answers of the AI server and the face services, read by their parsers.
// Input: one byte choosing the parser, then the answer text. Every record a
// parser fills keeps at most three faces and terminated texts.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/server/ai_server.h"
#include "app/cnt_ctrl_app/server/face_search.h"
#include "app/cnt_ctrl_app/server/face_sets.h"
#include "fuzz/fuzz_support.h"

namespace {

void check_face(const tFaceIdData& f)
{
    // strnlen stops at the field's width, so a result equal to FACE_TEXT_LEN means that no
    // terminator was found.
    for (const char* t : {f.faceId, f.author, f.userId, f.schoolName, f.faceToken}) {
        if (strnlen(t, FACE_TEXT_LEN) >= FACE_TEXT_LEN) std::abort();
    }
}

void check_info(const tFaceIdInfo& info)
{
    if (info.faceIdNum > FACE_MAX_NUM || strnlen(info.userId, FACE_TEXT_LEN) >= FACE_TEXT_LEN) std::abort();
    // Walks the whole array, not just the first faceIdNum entries, so slots beyond the count must
    // be terminated too.
    for (const auto& f : info.faceData) check_face(f);
}

void check_result(const tFaceSearchResult& r)
{
    if (r.resNum > FACE_MAX_NUM) std::abort();
    for (const auto& m : r.resultData) check_face(m.faceData);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // The copy adds the terminator the raw input lacks; a NUL inside the input ends the text early
    // for the parsers.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* t = text.c_str();
    // Zeroed records pass the closing checks, so a case that leaves one untouched needs no special
    // handling.
    tFaceIdInfo info{};
    tFaceSearchResult res{};
    char user[FACE_TEXT_LEN] = {}, author[FACE_TEXT_LEN] = {};
    std::string token;
    std::vector<tFaceIdData> surplus;
    bool noMatch = false;
    // The low four bits pick the parser, which leaves the high four free as a parameter for case
    // 8.
    switch (data[0] % 16) {
    case 0:
    case 1:
    case 2:
    case 3:
        ParseAiInfoAnswer(t, data[0] % 16);
        break;
    case 4:
        ParseAiFaceSetInfoAnswer(t);
        break;
    case 5:
        ParseAiFaceInfoAnswer(t, "f1", user, author);
        if (strnlen(user, sizeof user) >= sizeof user || strnlen(author, sizeof author) >= sizeof author) std::abort();
        break;
    case 6:
        ParseAiFaceListAnswer(t, "u1", &info);
        break;
    case 7:
        ParseAiStatusAnswer(t);
        break;
    case 8:
        // The second argument runs from 1 to 3: a first byte of 0x28 picks case 8, and 40 / 16 =
        // 2, 2 % 3 = 2, plus 1 gives 3.
        ParseAddFaceDataFromHwJson(t, 1 + data[0] / 16 % 3, &info, &surplus);
        for (const auto& f : surplus) check_face(f);
        break;
    case 9:
        ParseAddFaceDataFromBdJson(t, &token);
        break;
    case 10:
        ParseDetectFaceDataFromKsJson(t, &token);
        // The token has to leave room for a terminator in a field of FACE_TEXT_LEN bytes.
        if (token.size() >= FACE_TEXT_LEN) std::abort();
        break;
    case 11:
        ParseAddFaceDataFromKsJson(t);
        break;
    case 12:
        ParseSearchFaceDataFromHwJson(t, &res);
        break;
    case 13:
        ParseSearchFaceDataFromBdJson(t, &res, &noMatch);
        break;
    case 14:
        ParseBdFaceListGetResponse(t, &token);
        break;
    // Reached only by the remainder 15.
    default:
        ParseSearchFaceDataFromKsJson(t, "school", &res);
        break;
    }
    check_info(info);
    check_result(res);
    return 0;
}
