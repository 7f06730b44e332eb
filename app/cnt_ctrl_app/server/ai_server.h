// The school server's AI endpoints (/api/ai/...): face service credentials
// and location, and the server's table of users and their faces.
#pragma once

#include <cstddef>

#include "app/cnt_ctrl_app/server/face_ai_types.h"

// The signed URL of op into url (urlLen bytes); -1 while the server address
// is unknown or the signing key is missing.
int SetupHttpUrlToServer(const char* op, char* url, size_t urlLen);

int GetAuthTokenFromServer(int tokenType);
int GetAiUrlSouceFromServer(int tokenType);
int GetAiUserInfoByFaceIdFromServer(const char* faceId, char* userId, char* author);
int GetAiUserIdMapTableFromServer(const char* userId, tFaceIdInfo* faceIdInfoP);
int AddUserIdMapToServer(const char* base64Info, const char* userId, const char* faceId, const char* schoolname,
                         const char* author, const char* faceToken);
int DeleteUserIdMapFromServer(const char* userId, const char* faceId, const char* schoolname, const char* author);

// The answers' parsers, on the answer text of a 200 reply.
void ParseAiInfoAnswer(const char* text, int tokenType);
void ParseAiFaceSetInfoAnswer(const char* text);
int ParseAiFaceInfoAnswer(const char* text, const char* faceId, char* userId, char* author);
int ParseAiFaceListAnswer(const char* text, const char* userId, tFaceIdInfo* faceIdInfoP);
int ParseAiStatusAnswer(const char* text);

// Request bodies, in the JSON library's spaced form.
std::string GenAiFaceAddJson(const char* base64Info, const char* userId, const char* faceId, const char* author,
                             const char* faceToken);
