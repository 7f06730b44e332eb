/*
 * Moves file output off the calling thread. append() gathers bytes in a buffer per file, submit()
 * queues each full buffer as a job, and run() takes the jobs in queue order on the one background
 * thread, which keeps every file's bytes in sequence. Emptied buffers come back through spare_,
 * and one condition variable signals both a new job and freed room in the queue. finish() has to
 * follow the last append(), since it queues the partly filled buffers and then lets the thread run
 * out.
 */
#include "tools/ts_demux/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A write may take fewer bytes than asked, so the loop advances by what was taken; a result of 0
// counts as failure, which prevents endless retrying.
bool write_all(int fd, const unsigned char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

// The thread starts inside the constructor, so thread_ must stay the last member: run() uses the
// mutex, the queue and the flags at once.
FileWriter::FileWriter(size_t bufferBytes, size_t maxPending)
    : bufferBytes_(bufferBytes), maxPending_(maxPending), thread_([this] { run(); })
{
}

FileWriter::~FileWriter()
{
    finish();
}

int FileWriter::open(const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    files_.push_back({fd, {}});
    files_.back().buffer.reserve(bufferBytes_);
    return static_cast<int>(files_.size() - 1);
}

void FileWriter::append(int file, const unsigned char* p, size_t n)
{
    File& f = files_[static_cast<size_t>(file)];
    while (n > 0) {
        size_t take = bufferBytes_ - f.buffer.size();
        if (take > n) take = n;
        f.buffer.insert(f.buffer.end(), p, p + take);
        p += take;
        n -= take;
        if (f.buffer.size() == bufferBytes_) submit(f);
    }
}

void FileWriter::submit(File& f)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // This is the brake on a fast producer: with maxPending_ jobs waiting, the caller sleeps until
    // run() removes one.
    changed_.wait(lock, [this] { return jobs_.size() < maxPending_; });
    jobs_.push_back({f.fd, std::move(f.buffer)});
    if (!spare_.empty()) {
        f.buffer = std::move(spare_.back());
        spare_.pop_back();
    } else {
        f.buffer = {};
        f.buffer.reserve(bufferBytes_);
    }
    lock.unlock();
    changed_.notify_all();
}

void FileWriter::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // The queue is tested rather than stopping_, so jobs queued before the stop are still
        // written.
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // The lock is dropped for the slow write, so submit() can queue more meanwhile.
        lock.unlock();
        changed_.notify_all();
        bool ok = write_all(job.fd, job.data.data(), job.data.size());
        // clear() keeps the capacity, so a buffer reused from spare_ needs no new allocation.
        job.data.clear();
        lock.lock();
        if (!ok) failed_ = true;
        spare_.push_back(std::move(job.data));
    }
}

bool FileWriter::finish()
{
    if (finished_) return true;
    finished_ = true;
    for (File& f : files_) {
        if (!f.buffer.empty()) submit(f);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    // Reading failed_ without the lock is sound here because join() has already ended the only
    // thread that sets it.
    bool ok = !failed_;
    for (File& f : files_) {
        if (close(f.fd) != 0) ok = false;
    }
    return ok;
}
