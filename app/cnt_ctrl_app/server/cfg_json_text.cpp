/*
 * Converts text both ways between GB2312 record fields and UTF-8 JSON strings, preparing a zeroed
 * buffer first so that the converted text ends with a zero byte.
 */
#include "app/cnt_ctrl_app/server/cfg_json_text.h"

#include <cstring>
#include <vector>

#include "app/cnt_ctrl_app/store/json_fields.h"
#include "lib/sys_services/sys_services.h"

std::string GbTextToUtf(const char* gb, size_t len)
{
    size_t n = strnlen(gb, len);
    if (n == 0) return std::string();
    // A GB2312 character of two bytes takes at most three in UTF-8.
    std::vector<char> out(2 * n + 1, '\0');
    gb2utf(gb, n, out.data(), out.size() - 1);
    return std::string(out.data(), strnlen(out.data(), out.size()));
}

size_t UtfTextToGb(const char* utf, char* out, size_t outSize, size_t maxKeep)
{
    memset(out, 0, outSize);
    if (utf == nullptr || outSize == 0) return 0;
    // The last byte is held back for the final zero: with outSize and maxKeep both 32, at most 31
    // bytes are converted.
    if (maxKeep >= outSize) maxKeep = outSize - 1;
    size_t n = strlen(utf);
    if (n > 0) utf2gb(utf, n, out, maxKeep);
    return strnlen(out, outSize);
}

bool json_add_gb_text(json_object* obj, const char* key, const char* gb, size_t len)
{
    std::string utf = GbTextToUtf(gb, len);
    return json_add(obj, key, json_object_new_string_len(utf.c_str(), static_cast<int>(utf.size())));
}
