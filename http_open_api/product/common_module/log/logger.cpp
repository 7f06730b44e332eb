#include "http_open_api/product/common_module/log/logger.h"

#include <unistd.h>

#include <spdlog/spdlog.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "http_open_api/product/common_module/log/daily_size_file_sink.h"
#include "http_open_api/product/common_module/log/kv_formatter.h"

namespace logger {

namespace {

// Records waiting for the writer at most; beyond it callers wait.
constexpr size_t kQueueMax = 4096;

struct Record {
    spdlog::log_clock::time_point time;
    spdlog::level::level_enum level;
    std::string msg;
};

// What the writer writes to: the formatter, the console and the file.
struct Outputs {
    KvFormatter format;
    std::shared_ptr<DailySizeFileSink> file;
    spdlog::memory_buf_t line;
    std::string console;

    // Formats r into the console text and the file.
    void add(const Record& r)
    {
        spdlog::details::log_msg msg(spdlog::source_loc{}, "openapi", r.level,
                                     spdlog::string_view_t(r.msg.data(), r.msg.size()));
        msg.time = r.time;
        line.clear();
        format.format(msg, line);
        console.append(line.data(), line.size());
        file->WriteLine(spdlog::log_clock::to_time_t(r.time), line.data(), line.size());
    }
    // Writes the console text in one go and flushes the file.
    void flush()
    {
        for (size_t off = 0; off < console.size();) {
            ssize_t n = ::write(STDERR_FILENO, console.data() + off, console.size() - off);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        console.clear();
        file->Flush();
    }
};

std::mutex gInitMutex;
// Never freed: records logged during exit still find it.
Outputs* gOutputs = nullptr;
std::atomic<int> gLevel{spdlog::level::off};

// The queue between the callers and the writer task.
std::mutex gQueueMutex;
std::condition_variable gQueued;    // records arrived, or stop
std::condition_variable gProgress;  // room in the queue, or a batch written
std::deque<Record> gQueue;
uint64_t gQueuedCount = 0, gWrittenCount = 0;
bool gStop = false;
std::thread gWriter;
// The writer is gone: callers write themselves, one at a time.
bool gDirect = false;
std::mutex gDirectMutex;

spdlog::level::level_enum to_spd(unsigned level)
{
    switch (level) {
    case kPanic:
    case kFatal:
        return spdlog::level::critical;
    case kError:
        return spdlog::level::err;
    case kWarning:
        return spdlog::level::warn;
    case kInfo:
        return spdlog::level::info;
    case kDebug:
        return spdlog::level::debug;
    default:
        return spdlog::level::trace;
    }
}

void writer_task(Outputs* out)
{
    std::vector<Record> batch;
    std::unique_lock<std::mutex> lock(gQueueMutex);
    for (;;) {
        gQueued.wait(lock, [] { return gStop || !gQueue.empty(); });
        if (gQueue.empty()) return;
        batch.assign(std::make_move_iterator(gQueue.begin()), std::make_move_iterator(gQueue.end()));
        gQueue.clear();
        lock.unlock();
        gProgress.notify_all();
        for (const Record& r : batch) out->add(r);
        out->flush();
        lock.lock();
        gWrittenCount += batch.size();
        batch.clear();
        gProgress.notify_all();
        // Lets records gather: one wake-up and one write for many.
        if (!gStop) gQueued.wait_for(lock, std::chrono::milliseconds(1), [] { return gStop; });
    }
}

void write(spdlog::level::level_enum l, const std::string& msg)
{
    if (l < gLevel.load(std::memory_order_acquire)) return;
    Record r{spdlog::log_clock::now(), l, msg};
    std::unique_lock<std::mutex> lock(gQueueMutex);
    gProgress.wait(lock, [] { return gQueue.size() < kQueueMax || gStop; });
    if (gStop) {
        // After what the writer still holds.
        gProgress.wait(lock, [] { return gDirect; });
        lock.unlock();
        std::lock_guard<std::mutex> direct(gDirectMutex);
        gOutputs->add(r);
        gOutputs->flush();
        return;
    }
    gQueue.push_back(std::move(r));
    gQueuedCount++;
    bool first = gQueue.size() == 1;
    lock.unlock();
    if (first) gQueued.notify_one();
}

}  // namespace

int Init(const std::string& dir, unsigned level, int64_t fileSize, unsigned fileCount, std::string* err)
{
    std::lock_guard<std::mutex> lock(gInitMutex);
    if (gOutputs) return 0;
    std::shared_ptr<DailySizeFileSink> file;
    try {
        file = std::make_shared<DailySizeFileSink>(dir, fileSize, fileCount, time(nullptr));
    } catch (const spdlog::spdlog_ex& e) {
        if (err) *err = e.what();
        return -1;
    }
    gOutputs = new Outputs();
    gOutputs->file = file;
    // The writer takes no signals: they go to the task that waits for them.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    gWriter = std::thread(writer_task, gOutputs);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    std::atexit(Shutdown);
    gLevel.store(to_spd(level), std::memory_order_release);
    Info("【日志】初始化成功。");
    return 0;
}

void Flush()
{
    std::unique_lock<std::mutex> lock(gQueueMutex);
    uint64_t upTo = gQueuedCount;
    gProgress.wait(lock, [upTo] { return gWrittenCount >= upTo || gDirect; });
}

void Shutdown()
{
    std::unique_lock<std::mutex> lock(gQueueMutex);
    if (gStop || !gWriter.joinable()) return;
    gStop = true;
    lock.unlock();
    gQueued.notify_all();
    gWriter.join();
    lock.lock();
    gDirect = true;
    lock.unlock();
    gProgress.notify_all();
}

void Error(const std::string& msg)
{
    write(spdlog::level::err, msg);
}
void Warn(const std::string& msg)
{
    write(spdlog::level::warn, msg);
}
void Info(const std::string& msg)
{
    write(spdlog::level::info, msg);
}
void Debug(const std::string& msg)
{
    write(spdlog::level::debug, msg);
}

}  // namespace logger
