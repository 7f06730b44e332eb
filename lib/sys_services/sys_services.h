// Services of the main program: the event log file and GB2312/UTF-8
// conversion.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/zlog/zlog.h"

// ---- Log file ------------------------------------------------------------------
// The log category; NULL until InitSystemLog() opened the log, and after it
// failed.
extern std::atomic<zlog_category_t*> g_zlogP;

// Opens the log from /opt/smp86xx/usr/etc/zlog.conf, category "tarvo_cat".
// Called once, as the last start-up step.
void InitSystemLog();

// Formats a text (cut to 4095 bytes) and writes it as one INFO record.
// Control bytes of the text are written escaped (\n, \r, \t, \\, \xHH) so
// that no text can start a line of its own; bytes from 0x80 up are kept.
// Does nothing while the log is not open.
void WriteStringInfoToSysLogFile(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Character sets ------------------------------------------------------------
// Converts inlen bytes of inbuf into outbuf (room for outlen bytes) with
// iconv. 0 when the whole input was converted; -1 when the converter cannot
// be opened, the output is too small, or the input is invalid, incomplete or
// has no mapping. The output holds the whole characters converted before the
// error and is never terminated: callers zero it and leave room for a NUL.
int char_code_convert(const char* from_charset, const char* to_charset, const char* inbuf, size_t inlen, char* outbuf,
                      size_t outlen);
// GB2312 to UTF-8.
int gb2utf(const char* inbuf, size_t inlen, char* outbuf, size_t outlen);
// UTF-8 to GB2312.
int utf2gb(const char* inbuf, size_t inlen, char* outbuf, size_t outlen);
// Length of a GB2312 text (up to its first zero, at most cap bytes) cut back
// so that its last two-byte character is not split.
size_t GbTextWholeLen(const char* text, size_t cap);

// ---- Console lines ---------------------------------------------------------------
// Prints "Error:  " and the formatted text (cut to 1023 bytes) to standard
// output in one write, so that lines of different threads never interleave.
void PrintErrorLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same line on another stream (the CGI programs' standard error, where
// standard output is the answer), flushed.
void PrintErrorLineTo(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A fixed port the program receives on is held by another socket: prints
// "Error:  " naming the port (addr is its address as text) and the program
// holding it when that can be seen, and ends the process with status 1.
[[noreturn]] void ExitFixedPortTaken(bool tcp, const char* addr, uint16_t port);

// Whether flagged event lines go to the log file: the settings' log switch.
// The store keeps it current; off until set.
void SysEventLogSetEnabled(bool enabled);
bool SysEventLogEnabled();

// Writes one INFO record like WriteStringInfoToSysLogFile, but only while the
// settings' log switch is on.
void WriteFlaggedEventLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
