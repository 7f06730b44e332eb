// A small zlog-compatible logger: the zlog 1.2 calls the program uses and a
// strict subset of zlog's configuration syntax.
//
// zlog_init() takes the configuration file by its host path (callers pass
// board_path(...)); every file named inside the configuration (log files,
// archives, the rotate lock file) is a board path and is put under the
// board root. A configuration that this logger cannot read fully makes
// zlog_init() fail.
//
// Configuration subset:
//   [global]   strict init, buffer min, buffer max, rotate lock file,
//              default format, file perms, reload conf period (read, no
//              reload is done), fsync period
//   [levels]   NAME = value[, LOG_xxx]
//   [formats]  name = "pattern"; conversions %d %d(strftime) %ms %us %m %n
//              %V %v %c %F %f %U %L %p %t %T %H %%, with the modifiers
//              [-][min][.max]
//   [rules]    cat.LEVEL | cat.=LEVEL | cat.!LEVEL | cat.*  then
//              "/abs/path"[, SIZE[ * COUNT][ ~ "/abs/archive.#r"]] or
//              -"/abs/path" (O_SYNC) or >stdout or >stderr; then
//              optionally "; format". Categories: name, prefix_, *, !.
// Rotation is by size and rolling: archive #r = 0 is the newest; COUNT
// archives are kept (0 keeps all). A rotation happens before the record
// that would take the file past SIZE.
#pragma once

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zlog_category_s zlog_category_t;

typedef enum {
    ZLOG_LEVEL_DEBUG = 20,
    ZLOG_LEVEL_INFO = 40,
    ZLOG_LEVEL_NOTICE = 60,
    ZLOG_LEVEL_WARN = 80,
    ZLOG_LEVEL_ERROR = 100,
    ZLOG_LEVEL_FATAL = 120
} zlog_level;

// Reads the configuration and opens the log files. 0 on success, -1 when
// the file cannot be read or parsed, a file cannot be opened (strict init),
// or the logger is already initialised. A NULL path reads $ZLOG_CONF_PATH,
// or without it logs everything to stdout.
int zlog_init(const char* confpath);

// Closes everything; categories handed out before become invalid. Safe to
// call any number of times.
void zlog_fini(void);

// The category of that name with the rules that match it (possibly none).
// NULL before zlog_init() or for an empty name.
zlog_category_t* zlog_get_category(const char* cname);

// Writes one record per matching rule; each record goes out in one write().
void zlog(zlog_category_t* category, const char* file, size_t filelen, const char* func, size_t funclen, long line,
          int level, const char* format, ...) __attribute__((format(printf, 8, 9)));

void vzlog(zlog_category_t* category, const char* file, size_t filelen, const char* func, size_t funclen, long line,
           int level, const char* format, va_list args) __attribute__((format(printf, 8, 0)));

#ifdef __cplusplus
}
#endif

#define ZLOG_AT_(cat, level, ...) \
    zlog(cat, __FILE__, sizeof(__FILE__) - 1, __func__, sizeof(__func__) - 1, __LINE__, level, __VA_ARGS__)

#define zlog_fatal(cat, ...) ZLOG_AT_(cat, ZLOG_LEVEL_FATAL, __VA_ARGS__)
#define zlog_error(cat, ...) ZLOG_AT_(cat, ZLOG_LEVEL_ERROR, __VA_ARGS__)
#define zlog_warn(cat, ...) ZLOG_AT_(cat, ZLOG_LEVEL_WARN, __VA_ARGS__)
#define zlog_notice(cat, ...) ZLOG_AT_(cat, ZLOG_LEVEL_NOTICE, __VA_ARGS__)
#define zlog_info(cat, ...) ZLOG_AT_(cat, ZLOG_LEVEL_INFO, __VA_ARGS__)
#define zlog_debug(cat, ...) ZLOG_AT_(cat, ZLOG_LEVEL_DEBUG, __VA_ARGS__)
