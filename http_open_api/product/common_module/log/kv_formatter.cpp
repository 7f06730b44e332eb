#include "http_open_api/product/common_module/log/kv_formatter.h"

#include <ctime>

namespace logger {

namespace {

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

void append(spdlog::memory_buf_t& dest, const std::string& s)
{
    dest.append(s.data(), s.data() + s.size());
}

}  // namespace

std::string KvValue(const std::string& value)
{
    bool bare = true;
    for (unsigned char c : value) {
        if (!bare_char(c)) {
            bare = false;
            break;
        }
    }
    if (bare) return value;
    std::string out = "\"";
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char c : value) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

void KvFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest)
{
    time_t t = spdlog::log_clock::to_time_t(msg.time);
    struct tm tm;
    localtime_r(&t, &tm);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    append(dest, "time=" + KvValue(stamp) + " level=" + level_name(msg.level) +
                     " msg=" + KvValue(std::string(msg.payload.data(), msg.payload.size())) + "\n");
}

std::unique_ptr<spdlog::formatter> KvFormatter::clone() const
{
    return std::make_unique<KvFormatter>();
}

}  // namespace logger
