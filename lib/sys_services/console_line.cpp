// One-call console and flagged log lines: each line is formatted into one
// buffer and handed to stdio in one call.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "lib/sys_services/sys_services.h"

namespace {

const char kErrorPrefix[] = "Error:  ";
const size_t kLineSize = 1024;

std::atomic<bool> g_eventLogEnabled{false};

// Formats the whole line into one buffer and hands it to stdio in one call,
// which holds the stream's lock for the whole line.
void print_error_line(FILE* stream, const char* format, va_list ap)
{
    char line[sizeof kErrorPrefix - 1 + kLineSize];
    memcpy(line, kErrorPrefix, sizeof kErrorPrefix);
    vsnprintf(line + sizeof kErrorPrefix - 1, kLineSize, format, ap);
    fputs(line, stream);
}

}  // namespace

void PrintErrorLine(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    print_error_line(stdout, format, ap);
    va_end(ap);
}

void PrintErrorLineTo(FILE* stream, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    print_error_line(stream, format, ap);
    va_end(ap);
    fflush(stream);
}

void SysEventLogSetEnabled(bool enabled)
{
    g_eventLogEnabled.store(enabled, std::memory_order_relaxed);
}

bool SysEventLogEnabled()
{
    return g_eventLogEnabled.load(std::memory_order_relaxed);
}

void WriteFlaggedEventLine(const char* format, ...)
{
    if (!SysEventLogEnabled()) return;
    char text[4096];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    WriteStringInfoToSysLogFile("%s", text);
}
