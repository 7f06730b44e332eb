// Functions the SDK libraries import by name from the program that loads
// them: text and memory hooks, verbosity switches and colour sequences.
#pragma once

#include <cstddef>

#include "platform/media_sdk/rm_types.h"

extern "C" {
void RMPRINT_implementation(void* cookie, RMuint32 threshold, RMuint32 level, const char* filename, RMint32 line,
                            const char* text, ...) __attribute__((format(printf, 6, 7)));
void RMDBGPRINT_implementation(RMbool active, const char* filename, RMint32 line, const char* text, ...)
    __attribute__((format(printf, 4, 5)));
void RMDBGLOG_implementation(RMbool active, const char* filename, RMint32 line, const char* text, ...)
    __attribute__((format(printf, 4, 5)));
void RMNOTIFY_implementation(void* cookie, RMstatus status, const char* filename, RMint32 line, const char* text, ...)
    __attribute__((format(printf, 5, 6)));

void* RMMalloc(size_t size);
void RMFree(void* ptr);
void* RMCalloc(size_t count, size_t size);
void* RMRealloc(void* ptr, size_t size);
void* RMMemcpy(void* dest, const void* src, size_t size);
void* RMMemset(void* buffer, RMint32 byte, size_t size);
RMint32 RMMemcmp(const void* a, const void* b, size_t size);
void RMCheckMemory();

extern int verbose_stdout;
extern int verbose_stderr;
extern const char* SET_ERROR;
extern const char* SET_INFO;
extern const char* SET_STD;
extern int instrument_call_nesting;
}

// A notice with the caller's source position.
#define RMNOTIFY(cookie, status, ...) RMNOTIFY_implementation((cookie), (status), __FILE__, __LINE__, __VA_ARGS__)
