/*
 * Turns one spdlog record into a single line of time, level and message fields. format builds the
 * line in the caller's buffer and passes the stamp and the message through append_kv, which quotes
 * and escapes them where needed, so a newline inside a message cannot split a record. KvValue
 * applies the same rule to a string on its own. The stamp is cached between calls without a lock,
 * so format calls on one object must not overlap.
 */
#include "http_open_api/product/common_module/log/kv_formatter.h"

#include <cstring>
#include <ctime>

namespace logger {

namespace {

// Bytes from 0x80 up are not in the set, so a value with UTF-8 text outside ASCII gets quotes.
bool bare_char(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '/' || c == '@' || c == '^' || c == '+';
}

const char* level_name(spdlog::level::level_enum l)
{
    switch (l) {
    case spdlog::level::trace:
        return "trace";
    case spdlog::level::debug:
        return "debug";
    case spdlog::level::info:
        return "info";
    case spdlog::level::warn:
        return "warning";
    case spdlog::level::err:
        return "error";
    default:
        return "fatal";
    }
}

// value as KvValue gives it, appended to out.
template <class Out>
void append_kv(Out& out, const char* v, size_t len)
{
    // An empty value counts as bare and appends nothing, so the line then holds just "msg=".
    bool bare = true;
    for (size_t i = 0; i < len && bare; i++) bare = bare_char(static_cast<unsigned char>(v[i]));
    if (bare) {
        out.append(v, v + len);
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t run = 0;  // start of the characters taken as they are
    for (size_t i = 0; i < len; i++) {
        unsigned char c = static_cast<unsigned char>(v[i]);
        char esc[4] = {'\\', 0, 0, 0};
        size_t n = 2;
        switch (c) {
        case '"':
        case '\\':
            esc[1] = static_cast<char>(c);
            break;
        case '\n':
            esc[1] = 'n';
            break;
        case '\r':
            esc[1] = 'r';
            break;
        case '\t':
            esc[1] = 't';
            break;
        default:
            // Ordinary bytes, those from 0x80 up included, only lengthen the run: the continue
            // belongs to the for loop and skips the copying below.
            if (c >= 0x20 && c != 0x7f) continue;
            esc[1] = 'x';
            // Two hex digits, high half first: byte 0x1b becomes \x1b.
            esc[2] = kHex[c >> 4];
            esc[3] = kHex[c & 15];
            n = 4;
        }
        // The pending run has to go out before the escape to keep the order; the next run starts
        // behind the escaped byte.
        out.append(v + run, v + i);
        out.append(esc, esc + n);
        run = i + 1;
    }
    out.append(v + run, v + len);
    out.push_back('"');
}

}  // namespace

std::string KvValue(const std::string& value)
{
    std::string out;
    append_kv(out, value.data(), value.size());
    return out;
}

void KvFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest)
{
    // The stamp changes once a second.
    time_t t = spdlog::log_clock::to_time_t(msg.time);
    if (t != stampOf_) {
        struct tm tm;
        localtime_r(&t, &tm);
        char stamp[32];
        strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        stamp_.clear();
        // The blank between date and time is not a bare character, so the stamp comes out in
        // quotes.
        append_kv(stamp_, stamp, strlen(stamp));
        stampOf_ = t;
    }
    static const char kTime[] = "time=", kLevel[] = " level=", kMsg[] = " msg=";
    // The lengths 5, 7 and 5 leave out the closing zero of each array and must change with the
    // texts.
    dest.append(kTime, kTime + 5);
    dest.append(stamp_.data(), stamp_.data() + stamp_.size());
    dest.append(kLevel, kLevel + 7);
    const char* level = level_name(msg.level);
    dest.append(level, level + strlen(level));
    dest.append(kMsg, kMsg + 5);
    append_kv(dest, msg.payload.data(), msg.payload.size());
    dest.push_back('\n');
}

std::unique_ptr<spdlog::formatter> KvFormatter::clone() const
{
    // The copy starts with an empty stamp cache and fills it at its first record.
    return std::make_unique<KvFormatter>();
}

}  // namespace logger
