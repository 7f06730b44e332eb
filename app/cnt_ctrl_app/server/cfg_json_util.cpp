/*
 * Reads and adds single JSON members, turning each failure into null or false, so builders can
 * collect results in one flag and parsers can stop at a missing key. The typed readers go through
 * cfg_json_member() and the typed adders through cfg_json_add(). Two further functions convert
 * GB2312 fields to and from UTF-8.
 */
#include "app/cnt_ctrl_app/server/cfg_json_util.h"

#include <cstring>
#include <vector>

#include "lib/sys_services/sys_services.h"

json_object* cfg_json_member(json_object* obj, const char* key)
{
    json_object* val = nullptr;
    if (obj == nullptr || !json_object_is_type(obj, json_type_object)) return nullptr;
    if (!json_object_object_get_ex(obj, key, &val)) return nullptr;
    return val;
}

json_object* cfg_json_array(json_object* obj, const char* key)
{
    json_object* val = cfg_json_member(obj, key);
    // A null val is fine here: json-c treats it as JSON null, which is not an array.
    return json_object_is_type(val, json_type_array) ? val : nullptr;
}

int64_t cfg_json_int(json_object* val)
{
    // json-c converts where it can and otherwise gives 0, so a value of the wrong type is not
    // reported as missing.
    return json_object_get_int64(val);
}

bool cfg_json_get_int(json_object* obj, const char* key, int64_t* out)
{
    json_object* val = cfg_json_member(obj, key);
    if (val == nullptr) return false;
    *out = cfg_json_int(val);
    return true;
}

// Takes over val in every case: it ends up in obj or is released, so callers must not use it after
// false.
bool cfg_json_add(json_object* obj, const char* key, json_object* val)
{
    if (val == nullptr) return false;
    if (json_object_object_add(obj, key, val) != 0) {
        json_object_put(val);
        return false;
    }
    return true;
}

bool cfg_json_add_int(json_object* obj, const char* key, int64_t v)
{
    return cfg_json_add(obj, key, json_object_new_int64(v));
}

bool cfg_json_add_str(json_object* obj, const char* key, const std::string& s)
{
    return cfg_json_add(obj, key, json_object_new_string_len(s.c_str(), static_cast<int>(s.size())));
}

std::string cfg_gb_field_to_utf(const char* field, size_t fieldSize, size_t maxLen)
{
    size_t inLen = strnlen(field, fieldSize);
    if (inLen == 0 || maxLen == 0) return std::string();
    // iconv stops before a character that does not fit or does not convert.
    std::vector<char> out(maxLen + 1, '\0');
    gb2utf(field, inLen, out.data(), maxLen);
    return std::string(out.data());
}

void cfg_utf_to_gb_field(const char* text, char* field, size_t fieldSize, size_t keep)
{
    std::memset(field, 0, fieldSize);
    if (text == nullptr || keep == 0) return;
    if (keep > fieldSize) keep = fieldSize;
    utf2gb(text, std::strlen(text), field, keep);
}
