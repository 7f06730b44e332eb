#include "app/cnt_ctrl_app/server/json_spaced_writer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

void JsonSpacedWriter::lead(const char* key)
{
    if (!empty_.empty()) {
        if (!empty_.back()) out_ += ',';
        empty_.back() = false;
        out_ += ' ';
    }
    if (key != nullptr) {
        out_ += '"';
        put_escaped(key, strlen(key));
        out_ += "\": ";
    }
}

void JsonSpacedWriter::open(const char* key, char c)
{
    lead(key);
    out_ += c;
    empty_.push_back(true);
}

void JsonSpacedWriter::close(char c)
{
    empty_.pop_back();
    out_ += ' ';
    out_ += c;
}

void JsonSpacedWriter::put_int(const char* key, int64_t v)
{
    lead(key);
    char buf[24];
    const int n = snprintf(buf, sizeof buf, "%" PRId64, v);
    out_.append(buf, static_cast<size_t>(n));
}

void JsonSpacedWriter::put_str(const char* key, const char* s)
{
    lead(key);
    out_ += '"';
    if (s != nullptr) put_escaped(s, strlen(s));
    out_ += '"';
}

// The library's escapes: the two-character forms, "\/" for the slash, and
// \u00xx (lower-case hex) for the other control characters.
void JsonSpacedWriter::put_escaped(const char* s, size_t n)
{
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '\b': out_ += "\\b"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        case '\f': out_ += "\\f"; break;
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '/': out_ += "\\/"; break;
        default:
            if (c < ' ') {
                out_ += "\\u00";
                out_ += kHex[c >> 4];
                out_ += kHex[c & 0xF];
            } else {
                out_ += static_cast<char>(c);
            }
        }
    }
}
