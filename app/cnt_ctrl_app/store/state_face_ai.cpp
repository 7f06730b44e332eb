// Access data of the face-recognition services, handed out by the school server.
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/store_state.h"

namespace {

// One mutex covers the strings and the three flags, so a setter changes a text and its flag as one
// step for the other tasks.
std::mutex g_faceAiMutex;
face_ai_uri_info gFaceAiUriInfo;

// Copies at most N - 1 characters and terminates.
template <size_t N>
void copy_text(char (&dst)[N], const char* src)
{
    // Stopping at N - 1 leaves the fill below at least one byte: with N = 128 and 200 characters,
    // n is 127 and one zero follows. The fill also wipes the tail of a longer earlier value. src
    // must not be null.
    size_t n = strnlen(src, N - 1);
    memcpy(dst, src, n);
    memset(dst + n, 0, N - n);
}

// The member pointer names the flag that decides whether the field may be handed out, so one
// helper serves the address, key and token groups.
StoreGuard<char> field_guard(char* field, eOsBool face_ai_uri_info::*flag)
{
    // Built before the flag is read, so that the check and the use of the field fall under the
    // same guard.
    StoreGuard<char> g(field, g_faceAiMutex);
    if (gFaceAiUriInfo.*flag != eOS_TRUE) return StoreGuard<char>();
    return g;
}

}  // namespace

void sys_state_set_face_ai_uri(const char* aiUriP, const char* prjIdP, const char* faceSetsNameP,
                               const char* schoolNameP)
{
    std::lock_guard<std::mutex> lock(g_faceAiMutex);
    // Set even if some arguments are null; a null argument keeps the string stored before.
    gFaceAiUriInfo.faceAiUriValidFlag = eOS_TRUE;
    if (aiUriP != nullptr) copy_text(gFaceAiUriInfo.face_ai_uri, aiUriP);
    if (prjIdP != nullptr) copy_text(gFaceAiUriInfo.face_ai_prjid, prjIdP);
    if (faceSetsNameP != nullptr) copy_text(gFaceAiUriInfo.face_ai_face_sets, faceSetsNameP);
    if (schoolNameP != nullptr) copy_text(gFaceAiUriInfo.school_name, schoolNameP);
}

StoreGuard<face_ai_uri_info> sys_state_get_face_ai_uri()
{
    StoreGuard<face_ai_uri_info> g(&gFaceAiUriInfo, g_faceAiMutex);
    if (gFaceAiUriInfo.faceAiUriValidFlag != eOS_TRUE) return StoreGuard<face_ai_uri_info>();
    return g;
}

StoreGuard<char> sys_state_get_face_ai_prj_id()
{
    return field_guard(gFaceAiUriInfo.face_ai_prjid, &face_ai_uri_info::faceAiUriValidFlag);
}

StoreGuard<char> sys_state_get_face_ai_face_set()
{
    return field_guard(gFaceAiUriInfo.face_ai_face_sets, &face_ai_uri_info::faceAiUriValidFlag);
}

StoreGuard<char> sys_state_get_face_ai_school_name()
{
    return field_guard(gFaceAiUriInfo.school_name, &face_ai_uri_info::faceAiUriValidFlag);
}

void sys_state_set_face_ai_ak_sk_info(const char* akP, const char* skP)
{
    std::lock_guard<std::mutex> lock(g_faceAiMutex);
    // Half a key pair is of no use, so one null withdraws both. Dropping the flag is enough to
    // make both getters return an empty guard.
    if (akP == nullptr || skP == nullptr) {
        gFaceAiUriInfo.faceAiAkSkValidFlag = eOS_FALSE;
        return;
    }
    gFaceAiUriInfo.faceAiAkSkValidFlag = eOS_TRUE;
    copy_text(gFaceAiUriInfo.face_ai_ak, akP);
    copy_text(gFaceAiUriInfo.face_ai_sk, skP);
}

StoreGuard<char> sys_state_get_face_ai_ak_info()
{
    return field_guard(gFaceAiUriInfo.face_ai_ak, &face_ai_uri_info::faceAiAkSkValidFlag);
}

StoreGuard<char> sys_state_get_face_ai_sk_info()
{
    return field_guard(gFaceAiUriInfo.face_ai_sk, &face_ai_uri_info::faceAiAkSkValidFlag);
}

void sys_state_set_face_ai_token(eOsBool validFlag, const char* tokenHeaderP, uint16_t headerLlen, const char* tokenP,
                                 uint16_t tokenLen)
{
    std::lock_guard<std::mutex> lock(g_faceAiMutex);
    char* field = gFaceAiUriInfo.face_ai_token;
    if (validFlag == eOS_FALSE) {
        gFaceAiUriInfo.tokenValidFlag = eOS_FALSE;
        memset(field, 0, FACE_AI_TOKEN_MAX);
        return;
    }
    // The sum is formed in 32 bits because two 16-bit lengths can exceed 65535. Using >= keeps a
    // byte for the terminator: 100 + 39899 is accepted, 100 + 39900 is not. A refused call leaves
    // the earlier token and its flag in place.
    if (static_cast<uint32_t>(headerLlen) + tokenLen >= FACE_AI_TOKEN_MAX) return;
    if ((headerLlen > 0 && tokenHeaderP == nullptr) || (tokenLen > 0 && tokenP == nullptr)) return;
    // The copies below add no terminator; this clear supplies it.
    memset(field, 0, FACE_AI_TOKEN_MAX);
    if (headerLlen > 0) memcpy(field, tokenHeaderP, headerLlen);
    // The header length may include a terminating zero. For "abc" with length 4, at becomes 3, so
    // the token overwrites that zero instead of being hidden behind it.
    size_t at = strnlen(field, headerLlen);
    if (tokenLen > 0) memcpy(field + at, tokenP, tokenLen);
    gFaceAiUriInfo.tokenValidFlag = eOS_TRUE;
}

StoreGuard<char> sys_state_get_face_ai_token()
{
    return field_guard(gFaceAiUriInfo.face_ai_token, &face_ai_uri_info::tokenValidFlag);
}

void sys_state_reset_face_ai_url()
{
    std::lock_guard<std::mutex> lock(g_faceAiMutex);
    // Strings and flags go in one locked step, so no getter sees a flag without its text.
    memset(&gFaceAiUriInfo, 0, sizeof(gFaceAiUriInfo));
}

void init_face_ai_uri_info()
{
    sys_state_reset_face_ai_url();
}
