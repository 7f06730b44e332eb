// Output files written by a background thread: the demultiplexing thread
// fills buffers of a fixed size and hands each full one over, so copying
// into the page cache runs beside the demultiplexing, in order per file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FileWriter {
   public:
    // Buffers of bufferBytes; at most maxPending full ones wait at a time
    // (a producer beyond that waits for the thread).
    FileWriter(size_t bufferBytes, size_t maxPending);
    ~FileWriter();  // finish() if not yet called
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Creates (or truncates) path; -1 when it cannot be opened, else a file
    // number for append().
    int open(const std::string& path);
    void append(int file, const unsigned char* p, size_t n);
    // Writes what is left, closes every file and ends the thread; false when
    // any write or close failed.
    bool finish();

   private:
    struct File {
        int fd;
        std::vector<unsigned char> buffer;
    };
    struct Job {
        int fd;
        std::vector<unsigned char> data;
    };
    void submit(File& f);
    void run();

    size_t bufferBytes_;
    size_t maxPending_;
    std::vector<File> files_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;                           // guarded by mutex_
    std::vector<std::vector<unsigned char>> spare_;  // guarded by mutex_
    bool stopping_ = false;                          // guarded by mutex_
    bool failed_ = false;                            // guarded by mutex_
    bool finished_ = false;
    std::thread thread_;
};
