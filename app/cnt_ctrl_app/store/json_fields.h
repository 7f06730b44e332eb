// Reading members of server-protocol JSON messages (json-c): lookups that
// tell a missing or null member from a present one, integer conversion as
// json-c does it, and bounded text copies.
#pragma once

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/records/json_text.h"

// The member, or nullptr when it is missing or null.
json_object* json_member(json_object* obj, const char* key);
// The member when it is an array (an object), else nullptr.
json_object* json_array_member(json_object* obj, const char* key);
json_object* json_object_member(json_object* obj, const char* key);
// json-c's integer conversion of the member; false when it is missing or null.
bool json_int_member(json_object* obj, const char* key, int32_t* out);
// The member's text (json-c's text of a non-string), or nullptr when missing or null.
const char* json_text_member(json_object* obj, const char* key);
// Clears dst (dstSize bytes) and copies at most maxLen bytes of src into it.
void json_copy_text(char* dst, size_t dstSize, const char* src, size_t maxLen);
// Adds key = value to obj; false when the value is null or cannot be added
// (the value is then released).
bool json_add(json_object* obj, const char* key, json_object* value);
// Adds a text of at most maxLen bytes (stops at the first zero byte).
bool json_add_text(json_object* obj, const char* key, const char* text, size_t maxLen);
bool json_add_int(json_object* obj, const char* key, int64_t value);
// A new object holding "primative" = kind, or nullptr.
json_object* json_new_kind(const char* kind);
// Appends item to arr; false when item is null or cannot be added (it is
// then released).
bool json_append(json_object* arr, json_object* item);
