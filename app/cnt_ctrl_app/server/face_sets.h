// Face sets of the four face services: enrolment and removal of faces.
#pragma once

#include <string>
#include <vector>

#include "app/cnt_ctrl_app/server/face_ai_types.h"

int AddFaceToHwFaceSets(int tokenType, const char* base64Image, const char* userId, const char* schoolName,
                        int maxAddNum, tFaceIdInfo* faceIdInfoP);
int AddFaceToBdFaceSets(const char* base64Image, const char* userId, const char* schoolName, int maxAddNum,
                        tFaceIdInfo* faceIdInfoP);
int AddFaceToKsFacePlusPusFaceSets(const char* base64Image, tFaceIdInfo* faceIdInfoP, const char* userId,
                                   const char* schoolName);
int DeleteFaceFromFaceSetsByFaceId(int tokenType, tFaceIdData faceData);

// The face-set resource of a kind ("" when the location is not usable):
// kind 0 and 1 the face set itself, kind 2 location + "/facepp/v3/" + op,
// kind 3 location + "/face-api/v3/face/" + op + "?appid=" + face set.
std::string FaceSetBaseUrl(int tokenType, const FaceAiService& svc, const char* op = "");
// True when text is a host-name label (letters, digits, inner hyphens; 1 to 63).
bool IsHostNameLabel(const std::string& text);
// The Face++ face-set form for a face token, values percent-encoded.
std::string GenKsFacePlusPlusDelAddJson(const FaceAiService& svc, const char* faceToken);

// Answer parsers. Faces beyond maxAddNum go to surplus (to be removed).
int ParseAddFaceDataFromHwJson(const char* text, int maxAddNum, tFaceIdInfo* info, std::vector<tFaceIdData>* surplus);
int ParseAddFaceDataFromBdJson(const char* text, std::string* faceToken);
int ParseDetectFaceDataFromKsJson(const char* text, std::string* faceToken);
int ParseAddFaceDataFromKsJson(const char* text);
