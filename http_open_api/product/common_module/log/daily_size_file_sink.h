// Log files named "log.YYYYMMDD" after the record's day: a new file at every
// start and every new day, the next generation ("log.YYYYMMDD.1", ...) once a
// file would pass the size limit, and at most maxFiles files kept (the oldest
// by day and generation removed).
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace logger {

class DailySizeFileSink : public spdlog::sinks::base_sink<std::mutex> {
   public:
    // Creates dir when missing and opens the first file for the day of now.
    // Throws spdlog::spdlog_ex when the directory or the file cannot be made.
    DailySizeFileSink(const std::string& dir, int64_t maxSize, unsigned maxFiles, time_t now);
    ~DailySizeFileSink() override;

    // Path of the file being written.
    std::string current_file();
    // A line formatted before, of a record made at when.
    void WriteLine(time_t when, const char* line, size_t len);
    void Flush();

   protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

   private:
    void open_new(const std::string& day);
    void remove_oldest();
    void write_line(time_t when, const char* line, size_t len);

    std::string dir_;
    int64_t maxSize_;
    unsigned maxFiles_;
    std::string day_;
    std::string path_;
    FILE* file_ = nullptr;
    int64_t size_ = 0;
    // The day of the last record's second.
    time_t dayOf_ = -1;
    std::string dayText_;
};

}  // namespace logger
