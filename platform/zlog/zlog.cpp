// The zlog calls: init, categories, records, file outputs and rotation.
#include "platform/zlog/zlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/sys/sys.h"
#include "platform/zlog/zlog_conf.h"

using zlog_lite::Conf;
using zlog_lite::Rule;

struct zlog_category_s {
    std::string name;
    std::vector<size_t> rules;  // indexes into Conf::rules, in file order
};

namespace {

const size_t kMaxConfBytes = 1024 * 1024;

// A file output of one rule, with host paths resolved at init.
struct FileOut {
    std::string path;
    std::string archivePrefix;
    int fd = -1;
    uint64_t writes = 0;
};

struct Logger {
    Conf conf;
    std::string confPath;
    std::vector<FileOut> outs;  // one per rule (unused for stdout/stderr)
    int lockFd = -1;
    std::vector<std::unique_ptr<zlog_category_s>> cats;
};

std::mutex g_mutex;
Logger* g_logger = nullptr;  // guarded by g_mutex

int read_file(const std::string& path, std::string* out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || out->size() + static_cast<size_t>(n) > kMaxConfBytes) {
            close(fd);
            return -1;
        }
        if (n == 0) break;
        out->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return 0;
}

void write_all(int fd, const char* p, size_t len)
{
    while (len > 0) {
        ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        len -= static_cast<size_t>(n);
    }
}

int open_log(const Logger& lg, const Rule& r, const FileOut& o)
{
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (r.sync ? O_SYNC : 0);
    return open(o.path.c_str(), flags, lg.conf.filePerms);
}

std::string archive_name(const Rule& r, const FileOut& o, unsigned index)
{
    char num[32];
    snprintf(num, sizeof num, "%0*u", r.archiveWidth, index);
    return o.archivePrefix + num + r.archiveSuffix;
}

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Rolling rotation: archive 0 is the newest.
void rotate_files(const Rule& r, const FileOut& o)
{
    unsigned top;
    if (r.maxCount > 0) {
        top = r.maxCount - 1;
        unlink(archive_name(r, o, top).c_str());
    } else {
        top = 0;
        while (exists(archive_name(r, o, top))) ++top;
    }
    for (unsigned i = top; i > 0; --i) rename(archive_name(r, o, i - 1).c_str(), archive_name(r, o, i).c_str());
    rename(o.path.c_str(), archive_name(r, o, 0).c_str());
}

bool same_file(int fd, const std::string& path, off_t* size)
{
    struct stat a, b;
    if (fstat(fd, &a) != 0 || stat(path.c_str(), &b) != 0) return false;
    *size = a.st_size;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the file again when it was moved away (rotated by another process)
// and rotates it first when this record would take it past the size.
void prepare_file(Logger& lg, const Rule& r, FileOut& o, size_t len)
{
    off_t size = 0;
    if (o.fd >= 0 && !same_file(o.fd, o.path, &size)) {
        close(o.fd);
        o.fd = -1;
    }
    if (o.fd < 0) {
        o.fd = open_log(lg, r, o);
        struct stat st;
        if (o.fd < 0 || fstat(o.fd, &st) != 0) return;
        size = st.st_size;
    }
    if (r.maxSize == 0 || size == 0 || static_cast<uint64_t>(size) + len <= r.maxSize) return;

    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    bool locked = lg.lockFd >= 0 && fcntl(lg.lockFd, F_SETLKW, &fl) == 0;
    // Another process may have rotated while this one waited for the lock.
    struct stat st;
    if (stat(o.path.c_str(), &st) == 0 && st.st_size > 0 && static_cast<uint64_t>(st.st_size) + len > r.maxSize)
        rotate_files(r, o);
    if (locked) {
        fl.l_type = F_UNLCK;
        fcntl(lg.lockFd, F_SETLK, &fl);
    }
    close(o.fd);
    o.fd = open_log(lg, r, o);
}

void output_file(Logger& lg, size_t ruleIndex, const std::string& rec)
{
    const Rule& r = lg.conf.rules[ruleIndex];
    FileOut& o = lg.outs[ruleIndex];
    prepare_file(lg, r, o, rec.size());
    if (o.fd < 0) return;
    write_all(o.fd, rec.data(), rec.size());
    if (lg.conf.fsyncPeriod > 0 && ++o.writes % lg.conf.fsyncPeriod == 0) fsync(o.fd);
}

bool level_passes(const Rule& r, int level)
{
    switch (r.op) {
    case Rule::LevelOp::kAll:
        return true;
    case Rule::LevelOp::kAtLeast:
        return level >= r.level;
    case Rule::LevelOp::kEqual:
        return level == r.level;
    case Rule::LevelOp::kNotEqual:
        return level != r.level;
    }
    return false;
}

bool category_matches(const std::string& pattern, const std::string& name)
{
    if (pattern == "*") return true;
    if (!pattern.empty() && pattern.back() == '_') {
        std::string base = pattern.substr(0, pattern.size() - 1);
        return name == base || name.compare(0, pattern.size(), pattern) == 0;
    }
    return pattern == name;
}

void free_logger(Logger* lg)
{
    if (lg == nullptr) return;
    for (FileOut& o : lg->outs)
        if (o.fd >= 0) close(o.fd);
    if (lg->lockFd >= 0) close(lg->lockFd);
    delete lg;
}

int build_logger(const char* confpath, Logger* lg)
{
    std::string text;
    if (confpath != nullptr) {
        lg->confPath = confpath;
        if (read_file(lg->confPath, &text) != 0) {
            fprintf(stderr, "zlog: cannot read %s: %s\n", confpath, strerror(errno));
            return -1;
        }
    } else {
        text = "[rules]\n*.* >stdout\n";
    }
    if (zlog_lite::conf_parse(text, confpath != nullptr ? confpath : "(built-in)", &lg->conf) != 0) return -1;

    bool rotates = false;
    lg->outs.resize(lg->conf.rules.size());
    for (size_t i = 0; i < lg->conf.rules.size(); ++i) {
        const Rule& r = lg->conf.rules[i];
        if (r.output != Rule::Output::kFile) continue;
        FileOut& o = lg->outs[i];
        o.path = board_path(r.path);
        o.archivePrefix = board_path(r.archivePrefix);
        rotates = rotates || r.maxSize > 0;
        o.fd = open_log(*lg, r, o);
        if (o.fd < 0 && lg->conf.strictInit) {
            fprintf(stderr, "zlog: %s:%d: cannot open %s: %s\n", lg->confPath.c_str(), r.lineNo, o.path.c_str(),
                    strerror(errno));
            return -1;
        }
    }
    if (rotates) {
        if (lg->conf.lockFile == "self")
            lg->lockFd = open(lg->confPath.c_str(), O_RDWR | O_CLOEXEC);
        else
            lg->lockFd = open(board_path(lg->conf.lockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, lg->conf.filePerms);
        if (lg->lockFd < 0) {
            fprintf(stderr, "zlog: cannot open the rotate lock file %s: %s\n", lg->conf.lockFile.c_str(),
                    strerror(errno));
            return -1;
        }
    }
    return 0;
}

bool known_category(const Logger* lg, const zlog_category_t* cat)
{
    if (lg == nullptr || cat == nullptr) return false;
    for (const auto& c : lg->cats)
        if (c.get() == cat) return true;
    return false;
}

// Formats the message, at most bufferMax bytes (0: unlimited).
std::string format_message(uint64_t bufferMax, const char* format, va_list args)
{
    char small[1024];
    va_list ap;
    va_copy(ap, args);
    int n = vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return std::string();
    size_t want = static_cast<size_t>(n);
    if (want < sizeof small) return std::string(small, want);
    if (bufferMax > 0 && want > bufferMax) want = static_cast<size_t>(bufferMax);
    std::string msg(want + 1, '\0');
    va_copy(ap, args);
    vsnprintf(&msg[0], msg.size(), format, ap);
    va_end(ap);
    msg.resize(want);
    return msg;
}

}  // namespace

extern "C" {

int zlog_init(const char* confpath)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_logger != nullptr) {
        fprintf(stderr, "zlog: already initialised\n");
        return -1;
    }
    const char* env = getenv("ZLOG_CONF_PATH");
    if (confpath == nullptr && env != nullptr && env[0] != '\0') confpath = env;
    Logger* lg = new Logger;
    if (build_logger(confpath, lg) != 0) {
        free_logger(lg);
        return -1;
    }
    g_logger = lg;
    return 0;
}

void zlog_fini(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    free_logger(g_logger);
    g_logger = nullptr;
}

zlog_category_t* zlog_get_category(const char* cname)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_logger == nullptr || cname == nullptr || cname[0] == '\0') return nullptr;
    for (const auto& c : g_logger->cats)
        if (c->name == cname) return c.get();

    auto cat = std::make_unique<zlog_category_s>();
    cat->name = cname;
    const std::vector<Rule>& rules = g_logger->conf.rules;
    for (size_t i = 0; i < rules.size(); ++i)
        if (rules[i].category != "!" && category_matches(rules[i].category, cat->name)) cat->rules.push_back(i);
    if (cat->rules.empty()) {
        for (size_t i = 0; i < rules.size(); ++i)
            if (rules[i].category == "!") cat->rules.push_back(i);
    }
    g_logger->cats.push_back(std::move(cat));
    return g_logger->cats.back().get();
}

void vzlog(zlog_category_t* category, const char* file, size_t filelen, const char* func, size_t funclen, long line,
           int level, const char* format, va_list args)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Logger* lg = g_logger;
    if (!known_category(lg, category) || format == nullptr) return;
    bool any = false;
    for (size_t i : category->rules) any = any || level_passes(lg->conf.rules[i], level);
    if (!any) return;

    std::string msg = format_message(lg->conf.bufferMax, format, args);
    zlog_lite::Event ev;
    ev.category = &category->name;
    ev.file = file != nullptr ? file : "";
    ev.fileLen = file != nullptr ? filelen : 0;
    ev.func = func != nullptr ? func : "";
    ev.funcLen = func != nullptr ? funclen : 0;
    ev.line = line;
    ev.levelName = &zlog_lite::conf_level_name(lg->conf, level);
    ev.msg = msg.data();
    ev.msgLen = msg.size();
    gettimeofday(&ev.tv, nullptr);

    std::vector<std::string> byFormat(lg->conf.formats.size());
    std::vector<bool> rendered(lg->conf.formats.size(), false);
    for (size_t i : category->rules) {
        const Rule& r = lg->conf.rules[i];
        if (!level_passes(r, level)) continue;
        std::string& rec = byFormat[r.format];
        if (!rendered[r.format]) {
            zlog_lite::format_render(lg->conf.formats[r.format].specs, ev, &rec);
            uint64_t max = lg->conf.bufferMax;
            if (max > 0 && rec.size() > max) {
                bool nl = rec.back() == '\n';
                rec.resize(static_cast<size_t>(max));
                if (nl) rec.back() = '\n';
            }
            rendered[r.format] = true;
        }
        switch (r.output) {
        case Rule::Output::kFile:
            output_file(*lg, i, rec);
            break;
        case Rule::Output::kStdout:
            write_all(STDOUT_FILENO, rec.data(), rec.size());
            break;
        case Rule::Output::kStderr:
            write_all(STDERR_FILENO, rec.data(), rec.size());
            break;
        }
    }
}

void zlog(zlog_category_t* category, const char* file, size_t filelen, const char* func, size_t funclen, long line,
          int level, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    vzlog(category, file, filelen, func, funclen, line, level, format, ap);
    va_end(ap);
}

}  // extern "C"
