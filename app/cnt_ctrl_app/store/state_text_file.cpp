// Text side files (JSON kept for the web pages and the server link).
#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/store/state_internal.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "lib/records/record_file.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

// Each call returns its own string, so callers no longer share one buffer.
std::string load_cfg_from_file(const char* path, bool* truncatedP)
{
    if (truncatedP != nullptr) *truncatedP = false;
    if (path == nullptr) return "null";
    FILE* fp = fopen(board_path(path).c_str(), "rb");
    if (fp == nullptr) return "null";
    std::string text(CNT_CFG_TEXT_MAX_LEN, '\0');
    size_t n = fread(&text[0], 1, CNT_CFG_TEXT_MAX_LEN, fp);
    bool longer = n == CNT_CFG_TEXT_MAX_LEN && fgetc(fp) != EOF;
    fclose(fp);
    text.resize(n);
    // Text ends at its first zero byte, as a C string would.
    text.resize(strnlen(text.c_str(), n));
    if (longer) {
        PrintErrorLine("%s is longer than %zu bytes, only the first %zu are used.\n", path, CNT_CFG_TEXT_MAX_LEN,
                       CNT_CFG_TEXT_MAX_LEN);
        if (truncatedP != nullptr) *truncatedP = true;
    }
    return text;
}

void save_cfg_to_file(const char* path, const char* text)
{
    if (path == nullptr || text == nullptr) return;
    if (record_file_replace(path, text, strlen(text)) != 0) {
        PrintErrorLine("Error, cannot open %s for writing.\n", path);
    }
}

int cnt_write_file(const char* file_name, const void* buf, size_t length)
{
    if (file_name == nullptr || (buf == nullptr && length > 0)) return -1;
    return record_file_replace(file_name, buf, length);
}
