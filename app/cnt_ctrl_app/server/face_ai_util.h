// Small helpers of the face modules: the answer buffer, user-id comparison.
#pragma once

#include <json-c/json.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/cnt_ctrl_app/server/http_client.h"
#include "app/cnt_ctrl_app/server/json_read.h"
#include "lib/sys_services/sys_services.h"

// A zero-filled answer buffer of HTTP_RSP_BUF_LEN bytes on the heap.
class FaceRspBuffer {
   public:
    // False after msg when the memory cannot be had.
    bool alloc(const char* msg = "malloc memory faile")
    {
        buf_.reset(new (std::nothrow) char[HTTP_RSP_BUF_LEN]());
        if (buf_ == nullptr) PrintErrorLine("%s\n", msg);
        return buf_ != nullptr;
    }
    char* data() const { return buf_.get(); }

   private:
    std::unique_ptr<char[]> buf_;
};

// User ids are the same when their first 31 characters are.
constexpr size_t FACE_USER_ID_CMP_LEN = 31;
inline bool face_same_user(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && strncmp(a, b, FACE_USER_ID_CMP_LEN) == 0;
}

// The text of key, nullptr when missing.
inline const char* face_json_text(json_object* obj, const char* key)
{
    json_object* v = json_key(obj, key);
    return v != nullptr ? json_object_get_string(v) : nullptr;
}

// The spaced text of obj, which is released.
inline std::string face_json_spaced(json_object* obj)
{
    std::string out = json_object_to_json_string_ext(obj, JSON_C_TO_STRING_SPACED);
    json_object_put(obj);
    return out;
}

inline void face_json_add_text(json_object* obj, const char* key, const std::string& value)
{
    json_object_object_add(obj, key, json_object_new_string(value.c_str()));
}

inline void face_parse_failed(const char* parser)
{
    PrintErrorLine("can't get parsed json object in function:%s\n", parser);
}

// The value of key; nullptr after the error line errText when it is missing.
inline json_object* face_json_need(json_object* obj, const char* key, const char* errText)
{
    json_object* v = json_key(obj, key);
    if (v == nullptr) PrintErrorLine("%s", errText);
    return v;
}

// The length of an array, 0 for anything else.
inline size_t face_json_array_len(json_object* v)
{
    return json_object_is_type(v, json_type_array) ? json_object_array_length(v) : 0;
}
