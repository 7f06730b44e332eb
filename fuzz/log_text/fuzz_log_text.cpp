// Texts written to the event log: the escaping keeps every text on one line
// and can be undone, and the logger writes it through zlog.
// Input: the text (cut at its first NUL, as a C string would be).
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "lib/sys_services/log_text.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// A small log that rotates often, so rotation runs too.
const char kZlogConf[] =
    "[global]\n"
    "strict init = true\n"
    "rotate lock file = /opt/log/zlog.lock\n"
    "[formats]\n"
    "event = \"%d(%Y-%m-%d %H:%M:%S).%ms %-6V %m%n\"\n"
    "[rules]\n"
    "tarvo_cat.INFO \"/opt/log/tarvo.log\", 64KB * 2 ~ \"/opt/log/tarvo.log.#r\"; event\n";

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes escape_log_text; false on an escape it never writes.
bool unescape(const std::string& s, std::string* out)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out->push_back(s[i]);
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
        case '\\':
            out->push_back('\\');
            break;
        case 'n':
            out->push_back('\n');
            break;
        case 'r':
            out->push_back('\r');
            break;
        case 't':
            out->push_back('\t');
            break;
        case 'x': {
            if (i + 2 >= s.size()) return false;
            int hi = hex_value(s[i + 1]);
            int lo = hex_value(s[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out->push_back(static_cast<char>(hi << 4 | lo));
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_file("/opt/smp86xx/usr/etc/zlog.conf", reinterpret_cast<const uint8_t*>(kZlogConf),
                    std::strlen(kZlogConf));
    board_mkdirs("/opt/log");
    InitSystemLog();
    if (g_zlogP.load() == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string escaped = escape_log_text(text.c_str());
    for (unsigned char c : escaped) {
        if (c < 0x20 || c == 0x7F) std::abort();
    }
    std::string back;
    if (!unescape(escaped, &back) || back != std::string(text.c_str())) std::abort();
    WriteStringInfoToSysLogFile("%s", text.c_str());
    return 0;
}
