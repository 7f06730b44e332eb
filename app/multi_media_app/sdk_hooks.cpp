// Text and memory hooks the SDK libraries import from the program.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/multi_media_app/player_internal.h"

extern "C" {
// While this is zero, the two debug hooks print nothing; RMPRINT_implementation and
// RMNOTIFY_implementation ignore it.
int verbose_stdout = 0;
int verbose_stderr = 0;
const char* SET_ERROR = "\033[31;1m";
const char* SET_INFO = "\033[32;1m";
const char* SET_STD = "\033[0m";
int instrument_call_nesting = 0;
}

namespace {

// Counts the terminating null, so a longer message is cut to 1023 characters.
const size_t kLineSize = 1024;

// Appends the formatted text at *used, keeping room for `reserve` characters.
void append_v(char* line, size_t* used, size_t reserve, const char* text, va_list args)
{
    // *used must not exceed kLineSize, or this unsigned subtraction wraps.
    size_t room = kLineSize - *used;
    // At least one character plus the null must fit beside the reserve; otherwise the text is
    // dropped and *used stays put.
    if (room <= reserve + 1) return;
    int n = vsnprintf(line + *used, room - reserve, text, args);
    // vsnprintf returns the length the whole text would need, so a cut text must advance *used
    // only by what was stored. With an empty line and reserve 4, the limit is 1020 bytes: 1019
    // characters are kept, and 5 bytes remain for a 4-character reset and its null.
    if (n < 0) return;
    *used += static_cast<size_t>(n) < room - reserve ? static_cast<size_t>(n) : room - reserve - 1;
}

// Lets the compiler check the arguments against the format: parameter 4 is the format, and the
// values start at 5.
void append(char* line, size_t* used, size_t reserve, const char* text, ...) __attribute__((format(printf, 4, 5)));
void append(char* line, size_t* used, size_t reserve, const char* text, ...)
{
    va_list args;
    va_start(args, text);
    append_v(line, used, reserve, text, args);
    va_end(args);
}

void time_stamp(FILE* out)
{
    // Hours are not wrapped at 24. For example, 3725004 ms prints as 01:02:05.004.
    unsigned long ms = static_cast<unsigned long>(RMGetTimeInMicroSeconds() / 1000);
    fprintf(out, "%02lu:%02lu:%02lu.%03lu ", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60, ms % 1000);
    fflush(out);
}

void put_line(FILE* out, const char* line)
{
    // The line is already formatted, so it goes out through fputs; a '%' left in it must not be
    // read as a conversion.
    fputs(line, out);
    fflush(out);
}

// The formatted text alone, on standard output.
void print_text(const char* text, va_list args)
{
    char line[kLineSize] = "";
    size_t used = 0;
    append_v(line, &used, 0, text, args);
    put_line(stdout, line);
}

}  // namespace

extern "C" void RMPRINT_implementation(void* /*cookie*/, RMuint32 threshold, RMuint32 level, const char* /*filename*/,
                                       RMint32 /*line*/, const char* text, ...)
{
    // A level equal to the threshold still prints: threshold 2 lets levels 0 to 2 through.
    if (level > threshold || text == nullptr) return;
    va_list args;
    va_start(args, text);
    print_text(text, args);
    va_end(args);
}

extern "C" void RMDBGPRINT_implementation(RMbool active, const char* /*filename*/, RMint32 /*line*/, const char* text,
                                          ...)
{
    if (active == 0 || verbose_stdout == 0 || text == nullptr) return;
    va_list args;
    va_start(args, text);
    print_text(text, args);
    va_end(args);
}

extern "C" void RMDBGLOG_implementation(RMbool active, const char* filename, RMint32 line, const char* text, ...)
{
    if (active == 0 || verbose_stdout == 0 || text == nullptr) return;
    char buf[kLineSize] = "";
    size_t used = 0;
    append(buf, &used, 0, "[%s:%ld] ", filename != nullptr ? filename : "", static_cast<long>(line));
    va_list args;
    va_start(args, text);
    append_v(buf, &used, 0, text, args);
    va_end(args);
    // The stamp goes straight to the stream, so it takes no room from the line buffer.
    time_stamp(stdout);
    put_line(stdout, buf);
}

extern "C" void RMNOTIFY_implementation(void* /*cookie*/, RMstatus status, const char* filename, RMint32 line,
                                        const char* text, ...)
{
    const char* file = filename != nullptr ? filename : "";
    // The colour reset always fits, so a cut line still ends it.
    size_t reserve = strlen(SET_STD);
    char buf[kLineSize] = "";
    size_t used = 0;
    // RM_OK gives a plain prefix; other statuses add the error colour and the status text.
    if (status == RM_OK) {
        append(buf, &used, reserve, "[%s:%ld] ", file, static_cast<long>(line));
    } else {
        append(buf, &used, reserve, "%s[%s:%ld] ERROR (%s) : ", SET_ERROR, file, static_cast<long>(line),
               RMstatusToString(status));
    }
    if (text != nullptr) {
        va_list args;
        va_start(args, text);
        append_v(buf, &used, reserve, text, args);
        va_end(args);
    }
    // Reserve 0 releases the room the earlier appends left free, so the reset fits even after a
    // cut message.
    append(buf, &used, 0, "%s", SET_STD);
    time_stamp(stderr);
    put_line(stderr, buf);
}

extern "C" void* RMMalloc(size_t size)
{
    return malloc(size);
}

extern "C" void RMFree(void* ptr)
{
    free(ptr);
}

extern "C" void* RMCalloc(size_t count, size_t size)
{
    // Refuses a product that would overflow size_t; testing size first avoids dividing by zero.
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return calloc(count, size);
}

extern "C" void* RMRealloc(void* ptr, size_t size)
{
    return realloc(ptr, size);
}

extern "C" void* RMMemcpy(void* dest, const void* src, size_t size)
{
    return memcpy(dest, src, size);
}

extern "C" void* RMMemset(void* buffer, RMint32 byte, size_t size)
{
    return memset(buffer, byte & 0xff, size);
}

extern "C" RMint32 RMMemcmp(const void* a, const void* b, size_t size)
{
    return memcmp(a, b, size);
}

// Deliberately does nothing; the definition only satisfies the import.
extern "C" void RMCheckMemory() {}
