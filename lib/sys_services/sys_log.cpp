// The event log file of the main program, through zlog.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

std::atomic<zlog_category_t*> g_zlogP{nullptr};

namespace {

const size_t kLogTextSize = 4096;

// Escapes control bytes so that a text stays on its record's line.
std::string escape_log_text(const char* text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        unsigned char c = *p;
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace

void InitSystemLog()
{
    std::string conf = board_path("/opt/smp86xx/usr/etc/zlog.conf");
    if (zlog_init(conf.c_str()) != 0) {
        printf("System Log init failed!!!\n");
        return;
    }
    zlog_category_t* cat = zlog_get_category("tarvo_cat");
    if (cat == nullptr) {
        printf("get cat fail\n");
        zlog_fini();
        return;
    }
    g_zlogP.store(cat, std::memory_order_release);
}

void WriteStringInfoToSysLogFile(const char* format, ...)
{
    zlog_category_t* cat = g_zlogP.load(std::memory_order_acquire);
    if (cat == nullptr || format == nullptr) return;

    char text[kLogTextSize] = {0};
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);

    std::string escaped = escape_log_text(text);
    zlog(cat, "syslog", sizeof("syslog") - 1, "WriteStringInfoToSysLogFile", sizeof("WriteStringInfoToSysLogFile") - 1,
         26, ZLOG_LEVEL_INFO, "%s", escaped.c_str());
}
