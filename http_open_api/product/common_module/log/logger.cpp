#include "http_open_api/product/common_module/log/logger.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <pthread.h>

#include <atomic>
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

std::mutex gInitMutex;
std::shared_ptr<spdlog::logger> gKeep;
std::atomic<spdlog::logger*> gLogger{nullptr};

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

void emit(spdlog::logger* lg, const Record& r)
{
    lg->log(r.time, spdlog::source_loc{}, r.level, spdlog::string_view_t(r.msg.data(), r.msg.size()));
}

void writer_task(spdlog::logger* lg)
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
        for (const Record& r : batch) emit(lg, r);
        lg->flush();
        lock.lock();
        gWrittenCount += batch.size();
        batch.clear();
        gProgress.notify_all();
    }
}

void write(spdlog::level::level_enum l, const std::string& msg)
{
    spdlog::logger* lg = gLogger.load(std::memory_order_acquire);
    if (!lg || !lg->should_log(l)) return;
    Record r{spdlog::log_clock::now(), l, msg};
    std::unique_lock<std::mutex> lock(gQueueMutex);
    if (gStop) {
        // After what the writer still holds.
        gProgress.wait(lock, [] { return gDirect; });
        lock.unlock();
        std::lock_guard<std::mutex> direct(gDirectMutex);
        emit(lg, r);
        lg->flush();
        return;
    }
    gProgress.wait(lock, [] { return gQueue.size() < kQueueMax; });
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
    if (gKeep) return 0;
    std::shared_ptr<DailySizeFileSink> file;
    try {
        file = std::make_shared<DailySizeFileSink>(dir, fileSize, fileCount, time(nullptr));
    } catch (const spdlog::spdlog_ex& e) {
        if (err) *err = e.what();
        return -1;
    }
    auto console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    auto lg = std::make_shared<spdlog::logger>("openapi", spdlog::sinks_init_list{console, file});
    lg->set_formatter(std::make_unique<KvFormatter>());
    lg->set_level(to_spd(level));
    lg->flush_on(spdlog::level::off);
    gKeep = lg;
    // The writer takes no signals: they go to the task that waits for them.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    gWriter = std::thread(writer_task, lg.get());
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    std::atexit(Shutdown);
    gLogger.store(lg.get(), std::memory_order_release);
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
