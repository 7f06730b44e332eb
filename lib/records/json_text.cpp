#include "lib/records/json_text.h"

#include <cstdio>

std::string json_escape_text(const char* text, size_t maxLen)
{
    std::string out;
    if (text == nullptr) return out;
    for (size_t i = 0; i < maxLen && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
