// Reading server JSON: parsing a text and fetching keys.
#pragma once

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Parses a zero-terminated text; nullptr when it is not JSON.
inline json_object* json_parse_text(const char* text)
{
    return text != nullptr ? json_tokener_parse(text) : nullptr;
}

// Parses text and hands the object to parse (nullptr when the text is not
// JSON), then releases it: parse's result.
template <typename F>
int json_with_parsed_text(const char* text, F parse)
{
    json_object* obj = json_parse_text(text);
    const int ret = parse(obj);
    json_object_put(obj);
    return ret;
}

// The value of key, or nullptr when obj is no object, the key is missing or
// its value is null.
inline json_object* json_key(json_object* obj, const char* key)
{
    json_object* v = nullptr;
    if (!json_object_is_type(obj, json_type_object)) return nullptr;
    if (!json_object_object_get_ex(obj, key, &v)) return nullptr;
    return v;
}

// Integers go through the 64-bit conversion and are narrowed by the caller.
inline int64_t json_int(json_object* v)
{
    return json_object_get_int64(v);
}

// Copies the text of v into dst (size bytes, always terminated), cut to fit.
inline void json_copy_text(char* dst, size_t size, json_object* v)
{
    if (size == 0) return;
    const char* s = v != nullptr ? json_object_get_string(v) : nullptr;
    size_t n = s != nullptr ? strlen(s) : 0;
    if (n > size - 1) n = size - 1;
    if (n > 0) memcpy(dst, s, n);
    dst[n] = '\0';
}
