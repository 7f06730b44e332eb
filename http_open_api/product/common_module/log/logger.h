// The process-wide levelled logger of zemp_api: one line per record on
// standard error and in the daily, size-limited rotating log files. Callers
// only queue their records (a bounded queue: a full one makes them wait); one
// writer task writes them in order and flushes the file after each batch.
#pragma once

#include <cstdint>
#include <string>

namespace logger {

// Levels as Init takes them, from the most severe.
enum Level : unsigned { kPanic = 0, kFatal = 1, kError = 2, kWarning = 3, kInfo = 4, kDebug = 5, kTrace = 6 };

// Creates the logger: console output and the rotating files dir + "/log.YYYYMMDD"
// (fileSize bytes per file, at most fileCount files). Returns 0, or -1 with the
// writer's error text in err. A second call changes nothing and returns 0.
int Init(const std::string& dir, unsigned level, int64_t fileSize, unsigned fileCount, std::string* err);

// Records at a level, stamped with the time of the call; before Init they are
// dropped. Safe from any task.
void Error(const std::string& msg);
void Warn(const std::string& msg);
void Info(const std::string& msg);
void Debug(const std::string& msg);

// Returns once every record queued before the call is written and flushed.
void Flush();
// Writes what is queued and ends the writer task; later records are written
// by the caller. Also runs at exit.
void Shutdown();

}  // namespace logger
