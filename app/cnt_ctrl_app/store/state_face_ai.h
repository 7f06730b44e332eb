// Face-recognition access data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

// Bytes including the terminating zero, so header and token together may reach 39999 characters.
constexpr unsigned FACE_AI_TOKEN_MAX = 40000;

struct face_ai_uri_info {
    char face_ai_uri[256];
    char face_ai_prjid[128];
    char face_ai_face_sets[128];
    char school_name[128];
    char face_ai_token[FACE_AI_TOKEN_MAX];
    char face_ai_ak[256];
    char face_ai_sk[256];
    // Each flag gates its own group: this one the token, the next the address, project, face set
    // and school name, the last the ak and sk pair.
    eOsBool tokenValidFlag;
    eOsBool faceAiUriValidFlag;
    eOsBool faceAiAkSkValidFlag;
};

// A null argument keeps the stored string.
void sys_state_set_face_ai_uri(const char* aiUriP, const char* prjIdP, const char* faceSetsNameP,
                               const char* schoolNameP);
// Empty guards while the addresses were not set.
StoreGuard<face_ai_uri_info> sys_state_get_face_ai_uri();
StoreGuard<char> sys_state_get_face_ai_prj_id();
StoreGuard<char> sys_state_get_face_ai_face_set();
StoreGuard<char> sys_state_get_face_ai_school_name();
// Either argument null makes both values unavailable.
void sys_state_set_face_ai_ak_sk_info(const char* akP, const char* skP);
StoreGuard<char> sys_state_get_face_ai_ak_info();
StoreGuard<char> sys_state_get_face_ai_sk_info();
// Joins header and token without a separator. eOS_FALSE erases the stored token; a pair that is
// too long changes nothing.
void sys_state_set_face_ai_token(eOsBool validFlag, const char* tokenHeaderP, uint16_t headerLlen, const char* tokenP,
                                 uint16_t tokenLen);
StoreGuard<char> sys_state_get_face_ai_token();
void sys_state_reset_face_ai_url();
void init_face_ai_uri_info();
