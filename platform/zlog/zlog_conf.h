// Internal model of a parsed zlog configuration, its parser and the record
// formatter. Not part of the public API (see zlog.h).
#pragma once

#include <sys/time.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zlog_lite {

// ---- Formats -------------------------------------------------------------------

struct FormatSpec {
    enum Kind {
        kLiteral,
        kDate,
        kMilli,
        kMicro,
        kMessage,
        kNewline,
        kLevelUpper,
        kLevelLower,
        kCategory,
        kFile,
        kFileBase,
        kFunc,
        kLine,
        kPid,
        kThreadHex,
        kThreadLong,
        kHost
    };
    Kind kind = kLiteral;
    std::string text;   // literal text, or the strftime pattern of kDate
    bool left = false;  // '-': pad on the right
    int minWidth = 0;
    int maxWidth = -1;  // -1: no limit
};

struct Format {
    std::string name;
    std::vector<FormatSpec> specs;
};

// Compiles a conversion pattern. 0, or -1 with *err set.
int format_compile(const std::string& pattern, std::vector<FormatSpec>* out, std::string* err);

// What one record is made of.
struct Event {
    const std::string* category = nullptr;
    const char* file = "";
    size_t fileLen = 0;
    const char* func = "";
    size_t funcLen = 0;
    long line = 0;
    const std::string* levelName = nullptr;  // upper case
    const char* msg = "";
    size_t msgLen = 0;
    struct timeval tv {};
};

// Appends the rendered record to *out.
void format_render(const std::vector<FormatSpec>& specs, const Event& ev, std::string* out);

// ---- Configuration -------------------------------------------------------------

struct Level {
    std::string name;  // upper case
    int value = 0;
};

struct Rule {
    enum class LevelOp { kAll, kAtLeast, kEqual, kNotEqual };
    enum class Output { kFile, kStdout, kStderr };

    std::string category;  // "*", "!", "prefix_" or an exact name
    LevelOp op = LevelOp::kAtLeast;
    int level = 0;
    Output output = Output::kFile;
    std::string path;           // board path of the log file
    bool sync = false;          // -"path": opened with O_SYNC
    uint64_t maxSize = 0;       // 0: no rotation
    unsigned maxCount = 0;      // archives kept; 0: all
    std::string archivePrefix;  // board path of the archive up to the index
    std::string archiveSuffix;  // after the index
    int archiveWidth = 0;       // zero padding of the index (#2r)
    size_t format = 0;          // index into Conf::formats
    int lineNo = 0;
};

struct Conf {
    bool strictInit = true;
    uint64_t bufferMin = 1024;
    uint64_t bufferMax = 2 * 1024 * 1024;  // 0: unlimited
    std::string lockFile = "self";         // "self" or a board path
    mode_t filePerms = 0600;
    uint64_t reloadPeriod = 0;
    uint64_t fsyncPeriod = 0;
    std::vector<Level> levels;
    std::vector<Format> formats;  // [0] is the default format
    std::vector<Rule> rules;
};

// Parses configuration text; errors are printed to stderr as
// "zlog: <name>:<line>: <what>". 0 or -1.
int conf_parse(const std::string& text, const std::string& name, Conf* out);

// Upper-case name of a level value, "UNKNOWN" when it has none.
const std::string& conf_level_name(const Conf& conf, int value);

}  // namespace zlog_lite
