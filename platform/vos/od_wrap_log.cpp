#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/vos/vos_internal.h"

namespace {

constexpr size_t LOG_BUF_SIZE = 2560;
constexpr uint32_t TRACE_MODULES = 21;

// Per-module trace masks; all off.
const uint32_t TraceMask[TRACE_MODULES] = {};

}  // namespace

void OdGrandHarbor__SysError()
{
    fflush(stdout);
    abort();
}

void OdWrap__TextOut(const char* text)
{
    fputs(text, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

void OdWrap__Print(const char* format, ...)
{
    char buf[LOG_BUF_SIZE];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    size_t n = strlen(buf);
    fputs(buf, stdout);
    if (n == 0 || buf[n - 1] != '\n') fputc('\n', stdout);
    fflush(stdout);
}

void OdWrapLog(uint32_t level, const char* format, ...)
{
    if (level < LogLevel || level >= eOD_LL_NO_LOG) return;
    char buf[LOG_BUF_SIZE];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    OdWrap__TextOut(buf);
    if (level == eOD_LL_CRITICAL) OdGrandHarbor__SysError();
}

void OdWrapTrace(uint32_t module, uint32_t mask, const char* format, ...)
{
    if (module >= TRACE_MODULES || (TraceMask[module] & mask) == 0) return;
    char buf[LOG_BUF_SIZE];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    OdWrap__TextOut(buf);
}
