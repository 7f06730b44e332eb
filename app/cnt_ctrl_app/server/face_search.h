// Search of a face image in the face set of the configured service.
#pragma once

#include <json-c/json.h>

#include <string>

#include "app/cnt_ctrl_app/server/face_ai_types.h"

int SearchFaceFromFaceSets(int tokenType, const char* base64Image, tFaceSearchResult* searhResult);
int UpdateKsFaceIdForSeachResult(tFaceSearchResult* searhResultP);
json_object* GenHuaweiAiSearchJson(const char* base64Image);

// Answer parsers (the result zeroed by the caller).
int ParseSearchFaceDataFromHwJson(const char* text, tFaceSearchResult* result);
// noMatch: the service found no user (no face-list requests follow).
int ParseSearchFaceDataFromBdJson(const char* text, tFaceSearchResult* result, bool* noMatch);
int ParseBdFaceListGetResponse(const char* text, std::string* faceToken);
int ParseSearchFaceDataFromKsJson(const char* text, const char* schoolName, tFaceSearchResult* result);
