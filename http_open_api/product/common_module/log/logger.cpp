#include "http_open_api/product/common_module/log/logger.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "http_open_api/product/common_module/log/daily_size_file_sink.h"
#include "http_open_api/product/common_module/log/kv_formatter.h"

namespace logger {

namespace {

std::mutex gInitMutex;
std::shared_ptr<spdlog::logger> gKeep;
std::atomic<spdlog::logger*> gLogger{nullptr};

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

void write(spdlog::level::level_enum l, const std::string& msg)
{
    spdlog::logger* lg = gLogger.load(std::memory_order_acquire);
    if (lg) lg->log(l, spdlog::string_view_t(msg.data(), msg.size()));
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
    lg->flush_on(spdlog::level::trace);
    gKeep = lg;
    gLogger.store(lg.get(), std::memory_order_release);
    Info("【日志】初始化成功。");
    return 0;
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
