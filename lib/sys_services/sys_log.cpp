// The event log file of the main program, through zlog.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "lib/sys_services/log_text.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

std::atomic<zlog_category_t*> g_zlogP{nullptr};

namespace {

const size_t kLogTextSize = 4096;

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
