/*
 * Builds JSON text straight into one string, with a stack of flags that has one entry per open
 * object or array. Each value first passes through lead, which uses the top flag to choose the
 * separator; open pushes a flag and close pops it, so begin and end calls must pair up.
 */
#include "app/cnt_ctrl_app/server/json_spaced_writer.h"

#include <charconv>
#include <cstring>

void JsonSpacedWriter::lead(const char* key)
{
    // The root has no separator. Inside a container the first value gets only a space and later
    // ones a comma and a space, as in [ 2, 3 ].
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
    // The longest int64_t takes 20 characters with its sign, so the conversion always fits.
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out_.append(buf, static_cast<size_t>(end - buf));
}

void JsonSpacedWriter::put_str(const char* key, const char* s)
{
    lead(key);
    out_ += '"';
    if (s != nullptr) put_escaped(s, strlen(s));
    out_ += '"';
}

// The library's escapes: the two-character forms, "\/" for the slash, and
// \u00xx (lower-case hex) for the other control characters. Runs of bytes
// that need none go in whole.
void JsonSpacedWriter::put_escaped(const char* s, size_t n)
{
    static const char kHex[] = "0123456789abcdef";
    size_t run = 0;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not count as control characters.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= ' ' && c != '"' && c != '\\' && c != '/') continue;
        // For a/b this writes a, then the escaped slash, and the append after the loop writes b.
        out_.append(s + run, i - run);
        run = i + 1;
        switch (c) {
        case '\b':
            out_ += "\\b";
            break;
        case '\n':
            out_ += "\\n";
            break;
        case '\r':
            out_ += "\\r";
            break;
        case '\t':
            out_ += "\\t";
            break;
        case '\f':
            out_ += "\\f";
            break;
        case '"':
            out_ += "\\\"";
            break;
        case '\\':
            out_ += "\\\\";
            break;
        case '/':
            out_ += "\\/";
            break;
        default: {
            const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out_.append(u, sizeof u);
        }
        }
    }
    out_.append(s + run, n - run);
}
