// GB2312 texts of the settings records and UTF-8 texts of the JSON messages.
#pragma once

#include <json-c/json.h>

#include <cstddef>
#include <string>

// The UTF-8 form of the GB2312 text gb (at most len bytes, up to its first
// zero byte), whole: the characters converted before an invalid byte.
std::string GbTextToUtf(const char* gb, size_t len);
// Clears out (outSize bytes) and converts the UTF-8 text into it, keeping at
// most maxKeep bytes of whole characters. Returns the stored length.
size_t UtfTextToGb(const char* utf, char* out, size_t outSize, size_t maxKeep);
// Adds key = the UTF-8 form of a GB2312 field.
bool json_add_gb_text(json_object* obj, const char* key, const char* gb, size_t len);
