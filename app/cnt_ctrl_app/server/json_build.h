// Small helpers for the JSON builders: each add reports failure so that a
// builder can release what it built and give none.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <cstdio>
#include <string>

// Adds val under key; false when val is null or the add fails (val released).
inline bool json_put(json_object* obj, const char* key, json_object* val)
{
    if (obj == nullptr || val == nullptr) {
        json_object_put(val);
        return false;
    }
    if (json_object_object_add(obj, key, val) != 0) {
        json_object_put(val);
        return false;
    }
    return true;
}

// Appends val to an array; false when val is null or the append fails.
inline bool json_append(json_object* arr, json_object* val)
{
    if (arr == nullptr || val == nullptr) {
        json_object_put(val);
        return false;
    }
    if (json_object_array_add(arr, val) != 0) {
        json_object_put(val);
        return false;
    }
    return true;
}

inline bool json_put_int(json_object* obj, const char* key, int64_t v)
{
    return json_put(obj, key, json_object_new_int64(v));
}

inline bool json_put_str(json_object* obj, const char* key, const char* s)
{
    return json_put(obj, key, json_object_new_string(s));
}

inline bool json_put_strn(json_object* obj, const char* key, const char* s, size_t n)
{
    return json_put(obj, key, json_object_new_string_len(s, static_cast<int>(n)));
}

inline bool json_put_bool(json_object* obj, const char* key, bool v)
{
    return json_put(obj, key, json_object_new_boolean(v ? 1 : 0));
}

// Adds val under key when ok, else releases val; false unless added.
inline bool json_put_if(json_object* obj, const char* key, json_object* val, bool ok)
{
    if (!ok) {
        json_object_put(val);
        return false;
    }
    return json_put(obj, key, val);
}

// Appends val when ok, else releases val; false unless appended.
inline bool json_append_if(json_object* arr, json_object* val, bool ok)
{
    if (!ok) {
        json_object_put(val);
        return false;
    }
    return json_append(arr, val);
}

// Releases obj and gives null unless ok.
inline json_object* json_done(json_object* obj, bool ok)
{
    if (ok) return obj;
    json_object_put(obj);
    return nullptr;
}

// json_done, then prints fmt (one %s: the spaced text) for a built message.
inline json_object* json_done_print(json_object* obj, bool ok, const char* fmt)
{
    obj = json_done(obj, ok);
    if (obj != nullptr) printf(fmt, json_object_to_json_string(obj));
    return obj;
}

// An address with its first octet in the top byte, in dotted decimal.
inline std::string ipv4_text(uint32_t a)
{
    char ip[16];
    snprintf(ip, sizeof ip, "%u.%u.%u.%u", (a >> 24) & 0xFFu, (a >> 16) & 0xFFu, (a >> 8) & 0xFFu, a & 0xFFu);
    return ip;
}

// The JSON library's default spaced print form.
inline std::string json_text(json_object* obj)
{
    const char* s = json_object_to_json_string(obj);
    return s != nullptr ? s : "";
}
