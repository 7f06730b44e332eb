// Small helpers shared by the configuration JSON readers and builders.
#pragma once

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The value of key in obj; null when obj is not an object, the key is missing
// or its value is JSON null.
json_object* cfg_json_member(json_object* obj, const char* key);
// The value of key when it is an array, else null.
json_object* cfg_json_array(json_object* obj, const char* key);
// The integer of a value, read with the 64-bit getter so that unsigned 32-bit
// values keep every bit; callers store it at the width of their field.
int64_t cfg_json_int(json_object* val);
// Reads the integer of key into *out; false (and *out untouched) when missing.
bool cfg_json_get_int(json_object* obj, const char* key, int64_t* out);

// Adds val under key; false when val is null or cannot be added (val is then
// released).
bool cfg_json_add(json_object* obj, const char* key, json_object* val);
bool cfg_json_add_int(json_object* obj, const char* key, int64_t v);
bool cfg_json_add_str(json_object* obj, const char* key, const std::string& s);

// The GB2312 text of a field (up to its first zero byte, at most fieldSize
// bytes) in UTF-8, at most maxLen bytes and cut between characters; what
// cannot be converted ends the text.
std::string cfg_gb_field_to_utf(const char* field, size_t fieldSize, size_t maxLen);
// Clears the field, then fills it with text converted to GB2312: at most keep
// bytes (keep < fieldSize leaves a terminating zero), whole characters only;
// what cannot be converted ends the text.
void cfg_utf_to_gb_field(const char* text, char* field, size_t fieldSize, size_t keep);
