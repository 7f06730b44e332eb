/*
 * Wraps json-c so that message code can read and build objects with few checks of its own. The
 * readers go through one lookup that accepts a null object, so lookups can be chained without
 * testing each step; what they return still belongs to the parent object. The builders take over
 * the value they are given, whether or not adding it succeeds, so callers must not release it
 * afterwards.
 */
#include "app/cnt_ctrl_app/store/json_fields.h"

#include <cstdio>
#include <cstring>
#include <string>

json_object* json_member(json_object* obj, const char* key)
{
    json_object* v = nullptr;
    if (obj == nullptr || !json_object_is_type(obj, json_type_object)) return nullptr;
    // json-c reports success with a null pointer for a JSON null, which is why null and missing
    // look the same to callers.
    if (!json_object_object_get_ex(obj, key, &v)) return nullptr;
    return v;
}

json_object* json_array_member(json_object* obj, const char* key)
{
    json_object* v = json_member(obj, key);
    // json_object_is_type() accepts a null pointer and matches it only to the null type, so a
    // missing member ends as nullptr.
    return json_object_is_type(v, json_type_array) ? v : nullptr;
}

json_object* json_object_member(json_object* obj, const char* key)
{
    json_object* v = json_member(obj, key);
    return json_object_is_type(v, json_type_object) ? v : nullptr;
}

// Leaves *out untouched on false, so callers can preset a default. True does not mean the member
// was a number: the string "12" is converted to 12.
bool json_int_member(json_object* obj, const char* key, int32_t* out)
{
    json_object* v = json_member(obj, key);
    if (v == nullptr) return false;
    *out = json_object_get_int(v);
    return true;
}

// The text belongs to the JSON object and must not be freed or used after that object is released.
const char* json_text_member(json_object* obj, const char* key)
{
    json_object* v = json_member(obj, key);
    return v != nullptr ? json_object_get_string(v) : nullptr;
}

void json_copy_text(char* dst, size_t dstSize, const char* src, size_t maxLen)
{
    memset(dst, 0, dstSize);
    if (src == nullptr) return;
    // A text that fills dst completely leaves no terminator. For a C string pass a maxLen below
    // dstSize: 31 for a 32-byte field.
    if (maxLen > dstSize) maxLen = dstSize;
    memcpy(dst, src, strnlen(src, maxLen));
}

bool json_add(json_object* obj, const char* key, json_object* value)
{
    if (value == nullptr) return false;
    if (json_object_object_add(obj, key, value) != 0) {
        // json-c takes ownership only on success, so the value is released here to avoid a leak.
        json_object_put(value);
        return false;
    }
    return true;
}

bool json_add_text(json_object* obj, const char* key, const char* text, size_t maxLen)
{
    // A null text is added as an empty string. strnlen() allows fixed-size fields without a
    // terminator.
    std::string s = text != nullptr ? std::string(text, strnlen(text, maxLen)) : std::string();
    return json_add(obj, key, json_object_new_string_len(s.c_str(), static_cast<int>(s.size())));
}

bool json_add_int(json_object* obj, const char* key, int64_t value)
{
    return json_add(obj, key, json_object_new_int64(value));
}

// The caller owns the result and releases it with json_object_put().
json_object* json_new_kind(const char* kind)
{
    json_object* root = json_object_new_object();
    if (root != nullptr && !json_add_text(root, "primative", kind, 64)) {
        json_object_put(root);
        return nullptr;
    }
    return root;
}

bool json_append(json_object* arr, json_object* item)
{
    if (item == nullptr) return false;
    if (json_object_array_add(arr, item) != 0) {
        json_object_put(item);
        return false;
    }
    return true;
}
