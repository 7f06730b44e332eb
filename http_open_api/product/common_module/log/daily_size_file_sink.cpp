/*
 * A spdlog sink that writes to one file per day and size step and deletes the oldest files beyond
 * a limit. Records from spdlog arrive through sink_it_ and finished lines through WriteLine; both
 * end in write_line, which decides whether open_new must switch files first. The private functions
 * expect the mutex to be held, by the spdlog base class or by the public method that calls them.
 */
#include "http_open_api/product/common_module/log/daily_size_file_sink.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace logger {

namespace {

std::string day_of(time_t t)
{
    struct tm tm;
    localtime_r(&t, &tm);
    char buf[16];
    strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

// lstat does not follow links, so a dangling link also counts as a taken name.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Creates each prefix in turn: "/a/b" makes "/a", then "/a/b".
int mkdirs(const std::string& dir)
{
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        cur = dir.substr(0, pos);
        if (cur.empty()) continue;
        if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    }
    // EEXIST is also reported for a plain file, so the result is checked to be a directory.
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
}

// "log.YYYYMMDD" or "log.YYYYMMDD.N": day and generation (0 for the first).
bool parse_name(const std::string& name, std::string* day, long* gen)
{
    if (name.size() < 12 || name.compare(0, 4, "log.") != 0) return false;
    for (size_t i = 4; i < 12; i++)
        if (name[i] < '0' || name[i] > '9') return false;
    *day = name.substr(4, 8);
    *gen = 0;
    if (name.size() == 12) return true;
    // At most 9 digits are accepted, so the number fits even a 32-bit long.
    if (name[12] != '.' || name.size() == 13 || name.size() > 22) return false;
    long g = 0;
    for (size_t i = 13; i < name.size(); i++) {
        if (name[i] < '0' || name[i] > '9') return false;
        g = g * 10 + (name[i] - '0');
    }
    *gen = g;
    return g > 0;
}

}  // namespace

// Throws when the directory or the first file cannot be created. Each start opens a new file, even
// on the same day.
DailySizeFileSink::DailySizeFileSink(const std::string& dir, int64_t maxSize, unsigned maxFiles, time_t now)
    : dir_(dir), maxSize_(maxSize), maxFiles_(maxFiles)
{
    if (mkdirs(dir_) != 0) spdlog::throw_spdlog_ex("cannot create log directory " + dir_, errno);
    open_new(day_of(now));
}

DailySizeFileSink::~DailySizeFileSink()
{
    if (file_) fclose(file_);
}

std::string DailySizeFileSink::current_file()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

void DailySizeFileSink::open_new(const std::string& day)
{
    // The generation after the day's newest, so that names keep their order
    // when old ones have been removed: a new file, never an old one continued.
    long next = -1;
    if (DIR* d = opendir(dir_.c_str())) {
        while (struct dirent* e = readdir(d)) {
            std::string fday;
            long gen;
            if (parse_name(e->d_name, &fday, &gen) && fday == day) next = std::max(next, gen + 1);
        }
        closedir(d);
    }
    std::string base = dir_ + "/log." + day;
    // With no file for the day the plain name is used; if the newest is generation 3, the new one
    // ends in ".4".
    std::string path = next <= 0 ? base : base + "." + std::to_string(next);
    while (exists(path)) path = base + "." + std::to_string(++next);
    FILE* f = fopen(path.c_str(), "ae");
    if (!f) spdlog::throw_spdlog_ex("cannot open log file " + path, errno);
    // The old file is closed only after the new one is open, so a throw above leaves the sink
    // still writing.
    if (file_) fclose(file_);
    file_ = f;
    path_ = path;
    day_ = day;
    size_ = 0;
    remove_oldest();
}

void DailySizeFileSink::remove_oldest()
{
    if (maxFiles_ == 0) return;
    DIR* d = opendir(dir_.c_str());
    if (!d) return;
    std::vector<std::pair<std::pair<std::string, long>, std::string>> files;
    while (struct dirent* e = readdir(d)) {
        std::string day;
        long gen;
        if (parse_name(e->d_name, &day, &gen)) files.push_back({{day, gen}, e->d_name});
    }
    closedir(d);
    if (files.size() <= maxFiles_) return;
    // Sorts by day, then by generation as a number, so ".10" comes after ".9". With 5 files and a
    // limit of 3, the first two go.
    std::sort(files.begin(), files.end());
    for (size_t i = 0; i + maxFiles_ < files.size(); i++) {
        std::string path = dir_ + "/" + files[i].second;
        // The current file can be among the oldest if the clock was set back; it is spared.
        if (path != path_) unlink(path.c_str());
    }
}

// The record's own time picks the file, not the time of writing.
void DailySizeFileSink::sink_it_(const spdlog::details::log_msg& msg)
{
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    write_line(spdlog::log_clock::to_time_t(msg.time), line.data(), line.size());
}

void DailySizeFileSink::WriteLine(time_t when, const char* line, size_t len)
{
    std::lock_guard<std::mutex> lock(mutex_);
    write_line(when, line, len);
}

void DailySizeFileSink::Flush()
{
    std::lock_guard<std::mutex> lock(mutex_);
    flush_();
}

void DailySizeFileSink::write_line(time_t when, const char* line, size_t len)
{
    // The day text is worked out again only when the second changes.
    if (when != dayOf_) {
        dayOf_ = when;
        dayText_ = day_of(when);
    }
    const std::string& day = dayText_;
    // The size_ > 0 test lets a line longer than the limit go into an empty file instead of
    // switching again. With a limit of 100, 90 + 20 switches, while 150 into an empty file is
    // written.
    if (day != day_ || (size_ > 0 && size_ + static_cast<int64_t>(len) > maxSize_)) {
        try {
            // On failure day_ and size_ stay unchanged, so the next line tries again.
            open_new(day);
        } catch (const spdlog::spdlog_ex&) {
            // Keep writing the old file rather than lose the record.
        }
    }
    if (!file_) return;
    size_t n = fwrite(line, 1, len, file_);
    size_ += static_cast<int64_t>(n);
}

void DailySizeFileSink::flush_()
{
    if (file_) fflush(file_);
}

}  // namespace logger
